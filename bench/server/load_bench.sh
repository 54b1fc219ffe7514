#!/usr/bin/env bash
# The load test of zoki-server over HTTP, on SQLite and on PostgreSQL: the server on two cores,
# wrk on others, everything on loopback. Prints one line per figure; nothing is judged here.
#   bench/server/load_bench.sh BUILD_DIR
# Short by default (3 s a run, 100,000 players on the board); ZOKI_BENCH_FULL=1 runs 10 s a run
# at 1,000,000 players. The goals are in docs/server.md.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "$1" && pwd)"
server="$build/server/zoki-server"
if [ "${ZOKI_BENCH_FULL:-0}" = 1 ]; then seconds=10; players=1000000; else seconds=3; players=100000; fi
command -v wrk >/dev/null || { echo "load test skipped: wrk is not installed"; exit 0; }

cores="$(nproc)"
if [ "$cores" -ge 4 ]; then server_cpus="0,1"; load_cpus="2-$((cores - 1))"; else server_cpus="0"; load_cpus="1-$((cores - 1))"; fi
[ "$cores" -ge 2 ] || load_cpus="0"

work="$(mktemp -d /tmp/zoki-load.XXXXXX)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  CI= "$here/tests/server/pg_cluster.sh" stop "$work/pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/login.lua" <<'LUA'
request = function()
  return wrk.format("POST", "/v1/sessions", {["Content-Type"] = "application/json"},
                    '{"username":"benchmark","password":"drums at dawn, loud"}')
end
LUA
cat >"$work/scores.lua" <<'LUA'
local tokens = {}
for line in io.lines(os.getenv("ZOKI_TOKENS")) do tokens[#tokens + 1] = line end
request = function()
  return wrk.format("POST", "/v1/boards/1/scores",
                    {["Authorization"] = "Bearer " .. tokens[math.random(#tokens)], ["Content-Type"] = "application/json"},
                    '{"score":' .. math.random(0, 100000) .. '}')
end
LUA
# Every post a new best, on a board of its own (Hard): each wrk thread takes its own half of the
# players and goes round them, one point higher each round, so that no post can arrive after a
# higher one of the same player (fewer posts are under way at once than a thread has players).
cat >"$work/improving.lua" <<'LUA'
local threads = 0
function setup(thread)
  thread:set("id", threads)
  threads = threads + 1
end
local mine, k = {}, 0
function init()
  local all = {}
  for line in io.lines(os.getenv("ZOKI_TOKENS")) do all[#all + 1] = line end
  for i = 1 + id, #all, 2 do mine[#mine + 1] = all[i] end
end
request = function()
  local token = mine[k % #mine + 1]
  local score = math.floor(k / #mine) + 1
  k = k + 1
  return wrk.format("POST", "/v1/boards/2/scores",
                    {["Authorization"] = "Bearer " .. token, ["Content-Type"] = "application/json"},
                    '{"score":' .. score .. '}')
end
LUA
cat >"$work/reads.lua" <<'LUA'
local players = tonumber(os.getenv("ZOKI_PLAYERS"))
request = function()
  return wrk.format("GET", "/v1/boards/1/scores?limit=10&offset=" .. math.random(0, players - 1))
end
LUA
cat >"$work/around.lua" <<'LUA'
local tokens = {}
for line in io.lines(os.getenv("ZOKI_TOKENS")) do tokens[#tokens + 1] = line end
request = function()
  return wrk.format("GET", "/v1/boards/1/scores/me?around=5", {["Authorization"] = "Bearer " .. tokens[math.random(#tokens)]})
end
LUA

# wrk's figures: requests a second, then p50 and p99 in milliseconds, then the server's CPU time
# a request (its user and system time over the run, given in clock ticks as $1, over the
# requests wrk counted): the cost of a request whatever else shares the cores.
figures() {
  awk -v ticks="$1" -v hz="$(getconf CLK_TCK)" '
    function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /s$/) return v * 1000; return v }
    / 50%/ { p50 = ms($2) } / 99%/ { p99 = ms($2) } /Requests\/sec/ { rps = $2 }
    / requests in / { n = $1 }
    /Non-2xx/ { bad = $NF }
    END { printf "%8.0f/s  p50 %7.2f ms  p99 %7.2f ms  cpu %5.0f us%s\n", rps, p50, p99, n ? ticks * 1e6 / hz / n : 0,
          bad ? "  (" bad " not 2xx)" : "" }'
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$server_pid/stat"; }

# Waits until the server has finished what the last run left queued (log-ins still hashing when
# wrk stops), so that a run measures only its own requests: until its CPU time stops growing for
# a fifth of a second, for at most 10 s.
settle() {
  local before after
  for _ in $(seq 1 50); do
    before="$(cpu_ticks)"
    sleep 0.2
    after="$(cpu_ticks)"
    [ "$before" = "$after" ] && return 0
  done
}

load() {  # connections script
  local before out
  settle
  before="$(cpu_ticks)"
  out="$(ZOKI_TOKENS="$work/tokens" ZOKI_PLAYERS="$players" taskset -c "$load_cpus" \
    wrk -t2 -c"$1" -d"${seconds}s" --latency -s "$work/$2" "http://127.0.0.1:$port")"
  figures "$(($(cpu_ticks) - before))" <<<"$out"
}

seed() {  # kind url
  local sql_users sql_scores
  if [ "$1" = sqlite ]; then
    sqlite3 "${2#sqlite:}" "BEGIN;
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $players)
      INSERT INTO users (username, name_key, created_at) SELECT 'seed' || i, 'seed' || i, 0 FROM n;
      INSERT INTO scores (board, user_id, score, at) SELECT 1, id, abs(random()) % 100001, id FROM users;
      COMMIT;"
  else
    psql -q "$2" -c "INSERT INTO users (username, name_key, created_at) SELECT 'seed' || i, 'seed' || i, 0 FROM generate_series(1, $players) i" \
      -c "INSERT INTO scores (board, user_id, score, at) SELECT 1, id, (random() * 100000)::int, id FROM users" -c "ANALYZE"
  fi
}

run() {  # kind url
  local kind="$1" url="$2"
  "$server" records Seed --db "$url" >/dev/null  # brings the schema up
  seed "$kind" "$url"
  cat >"$work/server.conf" <<CONF
hash.threads = 2
# The posts carry no replay: this measures the HTTP path, the session and the board, not the
# playing of runs (BM_VerifyTenMinuteRun in bench/replay_bench.cpp measures that).
replay.required = false
limit.auth_per_address = 1000000
limit.records_per_address = 1000000
CONF
  taskset -c "$server_cpus" "$server" --listen 127.0.0.1:0 --db "$url" --config "$work/server.conf" 2>"$work/server.log" &
  server_pid=$!
  port=""
  for _ in $(seq 1 600); do
    port="$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/server.log")"
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { cat "$work/server.log"; return 1; }
  curl -s -o /dev/null -X POST "http://127.0.0.1:$port/v1/users" -d '{"username":"benchmark","password":"drums at dawn, loud"}'
  : >"$work/tokens"
  for i in $(seq 1 200); do
    token="$(curl -s -X POST "http://127.0.0.1:$port/v1/sessions/device" -d "{\"device_id\":\"bench-device-$i-0123456789abcdef0123456789\"}" |
      sed 's/.*"token":"\([^"]*\)".*/\1/')"
    echo "$token" >>"$work/tokens"
    curl -s -o /dev/null -X POST "http://127.0.0.1:$port/v1/boards/1/scores" -H "Authorization: Bearer $token" -d "{\"score\":$((RANDOM * 3))}"
  done
  echo "$kind, $players players on the board, server on cpu $server_cpus, wrk on cpu $load_cpus, ${seconds} s a run:"
  echo "  log-ins (8 connections)         $(load 8 login.lua)"
  echo "  score submissions (64)          $(load 64 scores.lua)"
  echo "  score submissions, new bests (64) $(load 64 improving.lua)"
  echo "  board reads, random page (64)   $(load 64 reads.lua)"
  echo "  around me, ±5 (64)              $(load 64 around.lua)"
  # Anonymous memory is the server's own (the rank index among it); file pages are the SQLite
  # file mapped by each read connection, counted once a connection.
  echo "  server memory                   $(awk '/RssAnon/ { a = $2 } /RssFile/ { f = $2 }
    END { printf "%.0f MiB anonymous, %.0f MiB of mapped files", a / 1024, f / 1024 }' "/proc/$server_pid/status")"
  kill "$server_pid"
  wait "$server_pid" || true
  server_pid=""
}

pool="$(taskset -c "$server_cpus" "$build/bench/server/zoki_server_bench" --benchmark_filter='HashPool/2' 2>/dev/null |
  sed -n 's/.*hashes_per_s=\([0-9.]*\).*/\1/p')"
echo "hashing pool alone on cpu $server_cpus: ${pool:-?} hashes/s (the most log-ins a second can be)"

run sqlite "sqlite:$work/bench.db"
if ZOKI_PG_DURABLE=1 CI= "$here/tests/server/pg_cluster.sh" start "$work/pg" && ! grep -q '^unavailable' "$work/pg/url"; then
  base="$(cat "$work/pg/url")"
  psql -q "$base" -c "CREATE DATABASE bench"
  run postgresql "postgresql://postgres@/bench?${base#*\?}"
else
  echo "postgresql: skipped, the cluster did not start"
fi

#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the server tests, on a socket in a temporary folder (no
# port to collide with anything else).
#   pg_cluster.sh start STATE   starts it; writes the connection URL to STATE/url
#   pg_cluster.sh stop STATE    stops it and removes its folder
# The tests' cluster trades durability for speed (no fsync); ZOKI_PG_DURABLE=1 keeps PostgreSQL's
# defaults, for benchmarks. initdb refuses to run as root, so as root the cluster runs as the `postgres` user. Where
# PostgreSQL is not installed STATE/url says why, and the tests skip with that message, except
# under CI, where that is a failure.
set -euo pipefail
action="$1"
state="$2"
mkdir -p "$state"

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

stop() {
  [ -f "$state/dir" ] || return 0
  local dir bin
  dir="$(cat "$state/dir")"
  bin="$(cat "$state/bin" 2>/dev/null || true)"
  if [ -n "$bin" ] && [ -d "$dir/data" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  rm -f "$state/dir" "$state/bin" "$state/url"
}

unavailable() {
  echo "unavailable: $1" >"$state/url"
  if [ "${CI:-}" = "true" ]; then
    echo "pg_cluster: $1" >&2
    exit 1
  fi
  echo "pg_cluster: $1; the PostgreSQL tests will be skipped" >&2
  exit 0
}

case "$action" in
  stop)
    stop
    ;;
  start)
    stop  # a cluster left behind by an interrupted run
    bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)"
    [ -n "$bin" ] && [ -x "$bin/initdb" ] || unavailable "PostgreSQL is not installed (scripts/install-deps.sh installs it)"
    if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then unavailable "there is no postgres user to run it as"; fi
    dir="$(mktemp -d /tmp/zoki-pg.XXXXXX)"
    echo "$dir" >"$state/dir"
    echo "$bin" >"$state/bin"
    [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
    if ! as_owner "$bin/initdb" -D "$dir/data" -A trust -U postgres --no-sync -E UTF8 >"$dir/initdb.log" 2>&1; then
      cat "$dir/initdb.log" >&2
      stop
      unavailable "initdb failed"
    fi
    options="-k $dir -c listen_addresses= -c max_connections=500"
    if [ "${ZOKI_PG_DURABLE:-0}" = 1 ]; then
      options="$options -c shared_buffers=512MB"
    else
      options="$options -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c shared_buffers=64MB"
    fi
    if ! as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/log" -w -t 60 -o "$options" start >/dev/null; then
      cat "$dir/log" >&2 || true
      stop
      unavailable "the cluster did not start"
    fi
    echo "postgresql://postgres@/postgres?host=$dir" >"$state/url"
    ;;
  *)
    echo "usage: pg_cluster.sh start|stop STATE" >&2
    exit 2
    ;;
esac

// zoki-server at size, without the network:
//   Index/*     the in-memory rank index of one board at ZOKI_BENCH_PLAYERS players (default a
//               million): rank of a score, a player's place with five either side, an improved
//               score; p50 and p99 of single operations, and the index's memory.
//   Service/*   the same questions through the service on a SQLite board of that size (names
//               come from the database).
//   HashPool/N  password hashes a second with the INTERACTIVE limits on N threads at once: the
//               most log-ins a second a server with N hashing slots can do.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "service/crypto.hpp"
#include "service/rank_index.hpp"
#include "service/service.hpp"
#include "service/sqlite_database.hpp"

namespace {

using namespace zoki::server;
using Clock = std::chrono::steady_clock;

std::int64_t Players() {
  const char* v = std::getenv("ZOKI_BENCH_PLAYERS");
  return v ? std::max<std::int64_t>(1000, std::atoll(v)) : 1'000'000;
}

double ResidentMiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

// Times each call of `op` alone and reports the 50th and 99th percentile in microseconds.
template <class Op>
void Percentiles(benchmark::State& state, Op op) {
  std::vector<double> us;
  us.reserve(1 << 16);
  std::mt19937_64 random(7);
  for (auto _ : state) {
    const auto start = Clock::now();
    op(random);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[us.size() * 99 / 100];
}

double indexMiB = 0;

BoardIndex& Board() {
  static BoardIndex* board = [] {
    const double before = ResidentMiB();
    auto* b = new BoardIndex;
    std::mt19937_64 random(1);
    for (std::int64_t i = 1; i <= Players(); ++i) b->Apply({i, static_cast<std::int64_t>(random() % 100001), i});
    indexMiB = ResidentMiB() - before;
    return b;
  }();
  return *board;
}

void Index_Rank(benchmark::State& state) {
  BoardIndex& b = Board();
  Percentiles(state, [&](std::mt19937_64& r) { benchmark::DoNotOptimize(b.RankOf(static_cast<std::int64_t>(r() % 100001))); });
  state.counters["players"] = static_cast<double>(b.Size());
  state.counters["index_MiB"] = indexMiB;
}

void Index_AroundMe(benchmark::State& state) {
  BoardIndex& b = Board();
  const auto n = static_cast<std::uint64_t>(b.Size());
  Percentiles(state, [&](std::mt19937_64& r) {
    const auto user = static_cast<std::int64_t>(r() % n) + 1;
    const std::optional<ScoreEntry> me = b.Find(user);
    const std::int64_t at = b.Position(user);
    benchmark::DoNotOptimize(b.RankOf(me->score));
    benchmark::DoNotOptimize(b.Slice(std::max<std::int64_t>(0, at - 5), 11));
  });
}

void Index_Improve(benchmark::State& state) {
  BoardIndex& b = Board();
  const auto n = static_cast<std::uint64_t>(b.Size());
  Percentiles(state, [&](std::mt19937_64& r) {
    const auto user = static_cast<std::int64_t>(r() % n) + 1;
    const std::int64_t score = std::min<std::int64_t>(100000, b.Find(user)->score + 1);
    benchmark::DoNotOptimize(b.Apply({user, score, 1}));
  });
}

// A SQLite board of Players() players, seeded with SQL, and a service over it; one device
// player with a score to ask about.
struct ServiceBoard {
  std::string dir;
  std::unique_ptr<Service> service;
  std::string token;
  double loadSeconds = 0;

  ServiceBoard() {
    char pattern[] = "/tmp/zoki-server-bench.XXXXXX";
    dir = mkdtemp(pattern);
    const std::string path = dir + "/bench.db";
    { SqliteDatabase(path, 1).Migrate(); }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const std::string n = std::to_string(Players());
    const std::string seed =
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + ") "
        "INSERT INTO users (username, name_key, created_at) SELECT 'bench' || i, 'bench' || i, 0 FROM n;"
        "INSERT INTO scores (board, user_id, score, at) SELECT 1, id, abs(random()) % 100001, id FROM users;"
        "COMMIT;";
    sqlite3_exec(db, seed.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ServiceOptions o;
    o.settings.hashOpsLimit = 1;
    o.settings.hashMemLimit = 8192;
    // Scores without replays: this measures the board, not the playing of runs.
    o.settings.replays.required = false;
    const auto start = Clock::now();
    service = std::make_unique<Service>(std::make_unique<SqliteDatabase>(path, 4), o);
    loadSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    token = service->LogInDevice(std::string(40, 'b'), Client{"bench"})->token;
    // The measured player must be on the board, or around-me measures an empty answer.
    if (!service->PostScore(token, 1, 50000)) throw std::runtime_error("the benchmark's player has no score");
  }
  ~ServiceBoard() {
    service.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

ServiceBoard& SqliteBoard() {
  static ServiceBoard board;
  return board;
}

void Service_AroundMe(benchmark::State& state) {
  ServiceBoard& b = SqliteBoard();
  Percentiles(state, [&](std::mt19937_64&) { benchmark::DoNotOptimize(b.service->ScoresAroundMe(b.token, 1, 5)); });
  state.counters["players"] = static_cast<double>(Players());
  state.counters["load_s"] = b.loadSeconds;
}

void Service_TopPage(benchmark::State& state) {
  ServiceBoard& b = SqliteBoard();
  const auto n = static_cast<std::uint64_t>(Players());
  Percentiles(state, [&](std::mt19937_64& r) {
    benchmark::DoNotOptimize(b.service->Scores(1, 10, static_cast<std::int64_t>(r() % n)));
  });
}

void Service_PostScore(benchmark::State& state) {
  ServiceBoard& b = SqliteBoard();
  Percentiles(state, [&](std::mt19937_64& r) {
    benchmark::DoNotOptimize(b.service->PostScore(b.token, 1, static_cast<std::int64_t>(r() % 100001)));
  });
}

// Hashes a second with `threads` hashing at once, as the server's pool does.
void HashPool(benchmark::State& state) {
  InitCrypto();
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::atomic<int> done{0};
    const auto start = Clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
      pool.emplace_back([&] {
        for (int i = 0; i < 4; ++i) {
          benchmark::DoNotOptimize(HashPassword("drums at dawn", 2, 64u << 20));
          ++done;
        }
      });
    }
    for (std::thread& t : pool) t.join();
    state.counters["hashes_per_s"] = done.load() / std::chrono::duration<double>(Clock::now() - start).count();
  }
}

}  // namespace

BENCHMARK(Index_Rank)->Iterations(200000);
BENCHMARK(Index_AroundMe)->Iterations(200000);
BENCHMARK(Index_Improve)->Iterations(200000);
BENCHMARK(Service_AroundMe)->Iterations(20000);
BENCHMARK(Service_TopPage)->Iterations(20000);
BENCHMARK(Service_PostScore)->Iterations(5000);
BENCHMARK(HashPool)->Arg(1)->Arg(2)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();

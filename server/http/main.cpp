// zoki-server: the game's backend for accounts, records and leaderboards, and an image host.
//
//   zoki-server [--listen HOST:PORT] [--db URL] [--config FILE] [--trust-proxy] [--static DIR]
//   zoki-server records CLASS [--db URL] [--limit N] [--config FILE]
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.hpp"
#include "http/api.hpp"
#include "http/http_server.hpp"
#include "http/open_database.hpp"
#include "http/records_command.hpp"
#include "image/jpeg_check.hpp"
#include "http/static_files.hpp"
#include "replay/run_checker.hpp"
#include "service/service.hpp"

namespace {

using namespace zoki::server;

std::mutex logMutex;

void LogLine(std::string_view line) {
  std::lock_guard lock(logMutex);
  std::fprintf(stderr, "zoki-server: %.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
}

int Usage(int status) {
  std::fprintf(status ? stderr : stdout,
               "usage: zoki-server [--listen HOST:PORT] [--db URL] [--config FILE] [--trust-proxy] [--static DIR]\n"
               "       zoki-server records CLASS [--db URL] [--limit N] [--config FILE]\n"
               "URL: sqlite:PATH (default sqlite:zoki-server.db) or postgresql://...\n");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool records = false;
  std::string recordClass;
  std::size_t i = 0;
  if (!args.empty() && args[0] == "records") {
    records = true;
    if (args.size() < 2) return Usage(2);
    recordClass = args[1];
    i = 2;
  }
  std::string config;
  std::optional<std::string> listen, db, staticDir;
  bool trustProxy = false;
  int limit = 100;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    if (a == "--help" || a == "-h") return Usage(0);
    if (a == "--trust-proxy" && !records) {
      trustProxy = true;
    } else if (a == "--listen" && !records) {
      const std::string* v = value();
      if (!v) return Usage(2);
      listen = *v;
    } else if (a == "--static" && !records) {
      const std::string* v = value();
      if (!v) return Usage(2);
      staticDir = *v;
    } else if (a == "--db") {
      const std::string* v = value();
      if (!v) return Usage(2);
      db = *v;
    } else if (a == "--config") {
      const std::string* v = value();
      if (!v) return Usage(2);
      config = *v;
    } else if (a == "--limit" && records) {
      const std::string* v = value();
      if (!v || v->empty() || v->size() > 7 || v->find_first_not_of("0123456789") != std::string::npos ||
          std::stoi(*v) < 1) {
        std::fprintf(stderr, "zoki-server: --limit takes a whole number of 1 or more\n");
        return 2;
      }
      limit = std::stoi(*v);
    } else {
      std::fprintf(stderr, "zoki-server: unknown argument \"%s\"\n", a.c_str());
      return Usage(2);
    }
  }

  ServerSettings settings;
  std::vector<std::string> problems;
  const bool read = LoadServerSettings(config, settings, problems);
  for (const std::string& p : problems) LogLine(p);
  if (!read) return 2;
  if (listen) settings.http.listen = *listen;
  if (db) settings.db = *db;
  if (trustProxy) settings.http.trustProxy = true;

  if (records) return PrintRecords(settings.db, recordClass, limit, std::cout, std::cerr);

  std::optional<StaticFiles> files;
  if (staticDir) {
    files.emplace(*staticDir);
    if (!files->ok()) {
      LogLine("--static: " + *staticDir + " is not a folder");
      return 2;
    }
    LogLine("serving the files of " + files->root().string() + " beside the API");
  }

  std::unique_ptr<Service> service;
  try {
    ServiceOptions options;
    options.settings = settings.service;
    options.log = LogLine;
    options.checkImage = [](std::string_view jpeg, int maxSide, int& width, int& height, std::string& error) {
      JpegSize size;
      if (!CheckJpeg(jpeg, maxSide, size, error)) return false;
      width = size.width;
      height = size.height;
      return true;
    };
    // A score is taken when its replay, played through the game's own rules, reaches it.
    options.checkRun = zoki::replay::GameRunChecker();
    service = std::make_unique<Service>(OpenDatabase(settings.db, settings.dbConnections, LogLine, true), options);
  } catch (const std::exception& e) {
    LogLine(std::string("cannot start: ") + e.what());
    return 1;
  }
  LogLine(std::string("database: ") + service->DatabaseKind());
  Api api(*service, settings.http);
  ServerRun run;
  run.http = settings.http;
  // On PostgreSQL the workers mostly wait on the database: reads in the query their session
  // lookup shares, writes in the group commit their score is in, and each one waiting there
  // makes that query or commit do more at once: four workers a connection, for each. A SQLite
  // file has one writer, which commits for them all; its workers need only be enough to fill a
  // commit while one is written and to play replays on every core (more only take turns: a
  // thread switch or two a request).
  const bool embedded = std::string_view(service->DatabaseKind()) == "sqlite";
  run.readThreads = embedded ? settings.dbConnections : std::min(4 * settings.dbConnections, 256);
  run.writeThreads = embedded ? std::max(4, 2 * UsableCores()) : std::min(4 * settings.dbConnections, 256);
  run.hashThreads = settings.service.hashThreads > 0 ? settings.service.hashThreads : UsableCores();
  run.readsInline = embedded;
  run.log = LogLine;
  run.uploadsAtOnce = settings.service.images.uploadsAtOnce;
  run.onListening = [&api](const std::string& hostPort) { api.SetListening(hostPort); };
  run.files = files ? &*files : nullptr;
  return ServeHttp(api, run);
}

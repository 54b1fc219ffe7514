// zoki-server's settings: every number the server works by, with its default. `--config FILE`
// reads `key = value` lines (`#` starts a comment), an environment variable ZOKI_SERVER_<KEY>
// (upper case, dots as underscores) overrides the file, and the command line overrides both.
// docs/server.md lists the keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zoki::server {

struct LimitSettings {
  int loginFailures = 10;        // failed log-ins per account ...
  int loginFailureWindow = 600;  // ... in this many seconds
  int authPerAddress = 30;       // sign-ups and password log-ins per client address ...
  int authWindow = 60;           // ... in this many seconds
  int recordsPerAddress = 60;    // record posts per client address ...
  int recordsWindow = 60;        // ... in this many seconds
};

/// The image host: uploads of JPEG pictures (`POST /3/image.xml`) and their pages.
struct ImageSettings {
  /// The client ids an upload may name in `AUTHORIZATION: Client-ID …`; none: every upload is
  /// refused. Secrets: never logged.
  std::vector<std::string> clientIds;
  std::size_t maxBytes = 4u << 20;  // of a picture's JPEG file
  int maxSide = 4096;               // pixels, across and down
  /// The public address the links start with ("https://zoki.example"); empty: http:// and the
  /// address the server listens on.
  std::string baseUrl;
  int perAddress = 10;       // uploads per client address ...
  int addressWindow = 60;    // ... in this many seconds
  int perClient = 1000;      // uploads per client id ...
  int clientWindow = 3600;   // ... in this many seconds
  int uploadsAtOnce = 8;     // uploads being received at once; one more is answered 503
};

/// The replays that prove scores (docs/replay.md).
struct ReplaySettings {
  /// A score is taken only with the replay of a run that reaches it on the board's difficulty.
  bool required = true;
  /// The most frames a verification plays (a replay of more is refused before it plays): four
  /// hours at 60 frames a second.
  std::uint64_t maxFrames = 864000;
};

struct ServiceSettings {
  LimitSettings limits;
  ReplaySettings replays;
  ImageSettings images;
  /// argon2id cost; the defaults are libsodium's INTERACTIVE limits (2 passes, 64 MiB).
  std::uint64_t hashOpsLimit = 2;
  std::uint64_t hashMemLimit = 64ull << 20;
  /// Hashes at once; 0: one per core the process may run on.
  int hashThreads = 0;
  int tokenDays = 30;
  /// The key of the tokens' and device ids' keyed hashes, 64 hex digits; empty: the key made at
  /// the first start and kept in the database. A secret: never logged.
  std::string tokenKey;
};

struct HttpSettings {
  std::string listen = "127.0.0.1:8787";
  bool trustProxy = false;
  int threads = 0;  // network threads; 0: one per core, at most 8
  std::size_t maxBody = 16 * 1024;
  std::size_t maxRecordBody = 4 * 1024;
  std::size_t maxHeader = 8 * 1024;
  double requestTimeout = 10;
  double idleTimeout = 30;
  double drainTimeout = 30;
  int maxConnections = 1024;
  bool logRequests = false;
};

struct ServerSettings {
  /// `sqlite:PATH` or a libpq URL (`postgresql://…`). May hold a password: never logged.
  std::string db = "sqlite:zoki-server.db";
  int dbConnections = 8;
  ServiceSettings service;
  HttpSettings http;
};

/// Applies one `key = value` line (blank lines and comments are fine); false with a reason.
bool ApplyServerSetting(const std::string& line, ServerSettings& settings, std::string& error);

/// Reads `path` and then the environment. Problems (an unreadable file, a bad line, an unknown
/// key) are returned as messages with their line numbers; the rest of the file still applies.
/// False when the file cannot be read.
bool LoadServerSettings(const std::string& path, ServerSettings& settings, std::vector<std::string>& problems);

/// The keys, in the order docs/server.md lists them.
std::vector<std::string> ServerSettingKeys();

/// Cores this process may run on (its CPU affinity), at least 1.
int UsableCores();

}  // namespace zoki::server

// The network side of zoki-server: HTTP/1.1 on Boost.Beast with C++20 coroutines. Enforces the
// request limits (header and body size, the time a request may take to arrive, idle keep-alive,
// the number of connections), hands each request to its lane's worker pool and stops cleanly on
// SIGTERM or SIGINT, answering the requests under way first. The only file that includes Beast.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/settings.hpp"
#include "http/api.hpp"
#include "http/static_files.hpp"

namespace zoki::server {

struct ServerRun {
  HttpSettings http;
  int readThreads = 8;    // workers for the read lane (database reads)
  int writeThreads = 32;  // workers for the write lane (database writes, which wait in group commits)
  int hashThreads = 1;   // workers for the hashing lane
  /// Runs read-lane requests on the network thread itself. Right for an embedded database,
  /// whose reads take microseconds; a database across a socket keeps its own workers.
  bool readsInline = false;
  /// Large uploads (routes marked `upload`) being received at once; one more is answered 503.
  int uploadsAtOnce = 8;
  std::function<void(std::string_view)> log;
  /// Told "HOST:PORT" once the server listens, before the first connection is taken.
  std::function<void(const std::string&)> onListening;
  /// Files served for GET and HEAD requests that no API route takes (--static), or null.
  const StaticFiles* files = nullptr;
};

/// Listens on `run.http.listen` ("HOST:PORT"; port 0 picks a free one, and the log line says
/// which) and serves until a signal. Returns the process exit status.
int ServeHttp(const Api& api, const ServerRun& run);

}  // namespace zoki::server

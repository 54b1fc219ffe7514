// The files of a folder over HTTP, beside the API: `zoki-server --static DIR` serves the browser
// build's page from the same origin as the API, so the page's requests need no cross-origin
// rules. No HTTP library: http_server.cpp hands over the request and sends the answer.
//
// What is served, and what is not:
//   - GET and HEAD only (another method: 405);
//   - "/" and a folder's path serve its index.html; a folder is never listed;
//   - no path outside DIR: the path is decoded, must not hold "..", a NUL or a backslash, and the
//     file it resolves to (symbolic links followed) must still lie inside DIR;
//   - no hidden file or folder (a segment starting with '.'), so build-web/.build stays private;
//   - the content type from the extension, including application/wasm for WebAssembly;
//   - gzip: FILE.gz beside FILE, when the client accepts gzip and it is at least as new
//     (scripts/web.sh writes them);
//   - caching: an ETag of size and time, 304 for If-None-Match, and "no-cache" so that the page
//     always checks for a newer build (its files keep their names from build to build).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "http/api.hpp"

namespace zoki::server {

class StaticFiles {
 public:
  /// Serves `folder` (made absolute and canonical here); false from ok() when it is no folder.
  explicit StaticFiles(const std::string& folder);
  bool ok() const { return !root_.empty(); }
  const std::filesystem::path& root() const { return root_; }

  struct Request {
    std::string_view method;
    std::string_view target;          // "/zoki.wasm?x=1"
    std::string_view acceptEncoding;  // the header, or empty
    std::string_view ifNoneMatch;     // the header, or empty
  };
  /// The answer: a file, 304, 404, 405, or 500 when a file cannot be read.
  HttpResponse Serve(const Request& request) const;

  /// The file a target names inside the folder, or nothing (a path that is not allowed or does
  /// not exist).
  std::optional<std::filesystem::path> Resolve(std::string_view target) const;

  /// The content type for a file name.
  static std::string_view ContentType(std::string_view name);

 private:
  std::filesystem::path root_;
};

}  // namespace zoki::server

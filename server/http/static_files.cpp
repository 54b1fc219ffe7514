/*
 * Turns a request target into a file below one canonical root folder and builds the complete
 * answer for it. Serve rejects other methods, asks Resolve for the file, picks the plain or the
 * packed copy, and compares the client's ETag before it opens anything. The root is set in the
 * constructor and the other methods are const or static, so requests share no state that changes.
 */
#include "http/static_files.hpp"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/request.hpp"

namespace zoki::server {

namespace fs = std::filesystem;

namespace {

// Compares whole components, so with the root /srv/www the path /srv/www2/a fails at "www2"
// although its text begins alike. Both paths must be canonical.
bool Inside(const fs::path& root, const fs::path& p) {
  auto r = root.begin();
  auto q = p.begin();
  for (; r != root.end(); ++r, ++q) {
    if (q == p.end() || *r != *q) return false;
  }
  return true;
}

bool Accepts(std::string_view header, std::string_view coding) {
  // "gzip, deflate, br" or "gzip;q=1.0": a plain token search, refusing "gzip;q=0".
  for (std::size_t at = header.find(coding); at != std::string_view::npos; at = header.find(coding, at + 1)) {
    const bool startOk = at == 0 || header[at - 1] == ' ' || header[at - 1] == ',';
    const std::string_view rest = header.substr(at + coding.size());
    const bool endOk = rest.empty() || rest[0] == ',' || rest[0] == ';' || rest[0] == ' ';
    // ";q=0.5" also starts with ";q=0", so the second test lets it through; "x-gzip" was already
    // dropped for the character before the match.
    if (startOk && endOk) return rest.rfind(";q=0", 0) != 0 || rest.rfind(";q=0.", 0) == 0;
  }
  return false;
}

HttpResponse Plain(int status, std::string text) {
  HttpResponse r;
  r.status = status;
  r.body = std::move(text);
  r.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  return r;
}

}  // namespace

StaticFiles::StaticFiles(const std::string& folder) {
  std::error_code ec;
  const fs::path p = fs::canonical(folder, ec);
  // On failure root_ stays empty, which ok() reports and Resolve answers with nothing for every
  // target.
  if (!ec && fs::is_directory(p, ec)) root_ = p;
}

std::string_view StaticFiles::ContentType(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
      {".tsv", "text/tab-separated-values; charset=utf-8"},
      {".wav", "audio/wav"},
      {".webmanifest", "application/manifest+json"},
  }};
  // Only the last dot counts, and case matters: "app.min.js" is looked up as ".js", while "A.JS"
  // falls to the default.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    for (const auto& [ext, type] : kTypes) {
      if (name.substr(dot) == ext) return type;
    }
  }
  return "application/octet-stream";
}

std::optional<fs::path> StaticFiles::Resolve(std::string_view target) const {
  if (root_.empty() || target.empty() || target[0] != '/') return std::nullopt;
  // The query is cut off before decoding, so an encoded "%3F" stays part of the file name.
  target = target.substr(0, target.find_first_of("?#"));
  const std::optional<std::string> path = PercentDecode(target, false);
  if (!path) return std::nullopt;
  // Segment by segment: no "..", no hidden names, no NUL or backslash anywhere.
  if (path->find('\0') != std::string::npos || path->find('\\') != std::string::npos) return std::nullopt;
  fs::path p = root_;
  std::size_t at = 1;
  while (at <= path->size()) {
    std::size_t end = path->find('/', at);
    if (end == std::string::npos) end = path->size();
    const std::string segment = path->substr(at, end - at);
    if (!segment.empty()) {
      // Catches ".." too, and looks at decoded text, so "%2e%2e" is refused as well.
      if (segment[0] == '.') return std::nullopt;
      p /= segment;
    }
    at = end + 1;
  }
  std::error_code ec;
  if (fs::is_directory(p, ec)) p /= "index.html";
  // Symbolic links are followed: what they lead to must still be inside the folder.
  const fs::path real = fs::canonical(p, ec);
  // canonical sets ec for a path that does not exist, so missing files end here too.
  if (ec || !Inside(root_, real) || !fs::is_regular_file(real, ec)) return std::nullopt;
  return real;
}

HttpResponse StaticFiles::Serve(const Request& request) const {
  if (request.method != "GET" && request.method != "HEAD") {
    HttpResponse r = Plain(405, "Only GET and HEAD are served here.\n");
    r.headers.emplace_back("Allow", "GET, HEAD");
    return r;
  }
  const std::optional<fs::path> file = Resolve(request.target);
  if (!file) return Plain(404, "Not found.\n");

  fs::path send = *file;
  bool gzip = false;
  struct stat plain {};
  if (::stat(file->c_str(), &plain) != 0) return Plain(404, "Not found.\n");
  if (Accepts(request.acceptEncoding, "gzip")) {
    const fs::path packed = file->string() + ".gz";
    struct stat st {};
    if (::stat(packed.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime >= plain.st_mtime) {
      send = packed;
      gzip = true;
    }
  }
  // Built from the plain file even when the packed one is sent; the "-gz" ending keeps the two
  // encodings apart, as in "1200-1700000000-gz".
  const std::string etag = "\"" + std::to_string(plain.st_size) + "-" + std::to_string(plain.st_mtime) +
                           (gzip ? "-gz" : "") + "\"";
  HttpResponse r;
  r.headers.emplace_back("Content-Type", std::string(ContentType(file->filename().string())));
  r.headers.emplace_back("Cache-Control", "no-cache");
  r.headers.emplace_back("ETag", etag);
  r.headers.emplace_back("Vary", "Accept-Encoding");
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  if (gzip) r.headers.emplace_back("Content-Encoding", "gzip");
  // The quotes are part of the tag, so this search through a list cannot take the plain tag for
  // the start of a "-gz" one.
  if (!request.ifNoneMatch.empty() && request.ifNoneMatch.find(etag) != std::string_view::npos) {
    r.status = 304;
    return r;
  }
  std::ifstream in(send, std::ios::binary);
  if (!in) return Plain(500, "The file cannot be read.\n");
  r.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return Plain(500, "The file cannot be read.\n");
  r.status = 200;
  // A HEAD answer gives the length a GET would have, so the file is read first and its body
  // dropped afterwards.
  if (request.method == "HEAD") {
    r.headOnly = true;
    r.contentLength = r.body.size();
    r.body.clear();
  }
  return r;
}

}  // namespace zoki::server

#include "platform/web/open_url.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/log.hpp"

extern char** environ;

namespace zoki::web {

namespace {
#ifndef __EMSCRIPTEN__
// Openers started and not yet reaped. Only the frame thread opens addresses.
std::vector<pid_t> pendingOpeners;

void ReapFinishedOpeners() {
  std::erase_if(pendingOpeners, [](pid_t pid) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno != EINTR);  // done, or not ours to wait for any more
  });
}
#endif
}  // namespace

bool IsWebAddress(std::string_view url) {
  std::string_view rest;
  if (url.substr(0, 8) == "https://") {
    rest = url.substr(8);
  } else if (url.substr(0, 7) == "http://") {
    rest = url.substr(7);
  } else {
    return false;
  }
  // A host comes first: "http://?q" or "http:///etc/passwd" name none. And an address that
  // could read as an option of the opener never leaves the game.
  const std::size_t authorityEnd = rest.find_first_of("/?#");
  if (authorityEnd == 0 || rest.empty() || rest[0] == '-') return false;
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return false;
  }
  return true;
}

bool OpenInBrowser(const std::string& url) {
  if (!IsWebAddress(url)) {
    LogWarning("not opening " + QuoteForLog(url) + ": only http and https addresses are opened");
    return false;
  }
#ifdef __EMSCRIPTEN__
  // The page opens addresses itself (platform/browser); it has no programs to start.
  LogWarning("not opening \"" + url + "\": this build has no system opener");
  return false;
#else
  ReapFinishedOpeners();
  std::vector<char*> argv{const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    LogWarning(std::string("could not start xdg-open to open an address: ") + std::strerror(rc));
    return false;
  }
  // xdg-open may hand the address over and exit, or become the browser itself: never wait for
  // it here. An opener still running is reaped by a later call, so none stays a zombie for long.
  pendingOpeners.push_back(pid);
  ReapFinishedOpeners();
  return true;
#endif
}

}  // namespace zoki::web

#include "platform/web/open_url.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/log.hpp"

extern char** environ;

namespace zoki::web {

bool IsWebAddress(std::string_view url) {
  std::string_view rest;
  if (url.substr(0, 8) == "https://") {
    rest = url.substr(8);
  } else if (url.substr(0, 7) == "http://") {
    rest = url.substr(7);
  } else {
    return false;
  }
  if (rest.empty() || rest[0] == '/' || rest[0] == '-') return false;
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return false;
  }
  return true;
}

bool OpenInBrowser(const std::string& url) {
  if (!IsWebAddress(url)) {
    LogWarning("not opening \"" + url + "\": only http and https addresses are opened");
    return false;
  }
  std::vector<char*> argv{const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    LogWarning(std::string("could not start xdg-open to open an address: ") + std::strerror(rc));
    return false;
  }
  // xdg-open hands the address to the browser and exits; reap it without blocking the frame.
  int status = 0;
  (void)waitpid(pid, &status, WNOHANG);
  return true;
}

}  // namespace zoki::web

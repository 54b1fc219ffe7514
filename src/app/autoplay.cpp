#include "app/autoplay.hpp"

#include <cstdio>

namespace zoki {

int RunAutoplay(const Options&, const std::string&) {
  std::fputs("zoki: autoplay is not built yet\n", stderr);
  return 2;
}

}  // namespace zoki

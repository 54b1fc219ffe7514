// The game's rules as the service's check of a score's replay: what zoki-server and the
// embedded backend hand the Service (header only: each of them links the service and the
// replays both).
#pragma once

#include "replay/verify.hpp"
#include "service/service.hpp"

namespace zoki::replay {

inline server::RunChecker GameRunChecker() {
  return [](std::string_view bytes, std::uint64_t maxFrames) {
    VerifyLimits limits;
    limits.maxFrames = maxFrames;
    const Verdict v = VerifyReplay(bytes, limits);
    return server::RunCheck{v.played, v.result, v.difficulty, v.reason};
  };
}

}  // namespace zoki::replay

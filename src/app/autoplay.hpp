// Autoplay: a bot plays real runs headless through the same move operations a player uses,
// retries after each game over, and prints one line per run. Demo, soak test and benchmark load.
#pragma once

#include <string>

#include "app/options.hpp"

namespace zoki {

/// Runs `--headless --autoplay`; returns the exit status.
int RunAutoplay(const Options& options, const std::string& argv0);

}  // namespace zoki

// The program's settings file: `key = value` lines, `#` comments. Every key has a safe default;
// `--config FILE` replaces them, and an environment variable ZOKI_<KEY> (dots as underscores,
// upper case) overrides both — the way to hand over secrets, which are never logged.
#pragma once

#include <string>

#include "game/game_settings.hpp"

namespace zoki {

/// Reads `path` (empty: no file) and the environment on top of the defaults. A line it cannot
/// read, or an unknown key, is logged and skipped; a file that cannot be read is logged and the
/// defaults stand. Returns false only when `path` was given and could not be read.
bool LoadSettings(const std::string& path, GameSettings& settings);

/// Applies one `key = value` line; false (with a reason) when it is not one.
bool ApplySettingLine(const std::string& line, GameSettings& settings, std::string& error);

}  // namespace zoki

// Which font file draws the game's labels: one that shows Japanese as well as Latin.
#pragma once

#include <string>

namespace zoki::sdl {

/// The font to use, in this order: `setting` (a path, from the command line or a settings file),
/// the environment variable ZOKI_FONT, fontconfig's best match for a sans-serif Japanese face,
/// then a few well-known Debian font files. Empty when none is readable; `why` then says what was
/// tried, for one log line.
std::string FindFontFile(const std::string& setting, std::string& why);

}  // namespace zoki::sdl

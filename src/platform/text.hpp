// Checks on text that comes from outside (settings, scripts, the environment) before it is kept.
#pragma once

#include <string_view>

namespace zoki {

/// True when text is well-formed UTF-8: no stray continuation bytes, no sequence cut short, no
/// overlong forms, no surrogates, nothing above U+10FFFF. Plain ASCII always is.
bool IsValidUtf8(std::string_view text);

}  // namespace zoki

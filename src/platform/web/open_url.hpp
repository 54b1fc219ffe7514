// Opening a web address in the system's browser.
#pragma once

#include <string>
#include <string_view>

namespace zoki::web {

/// True for an http or https address with a host and no spaces or control characters: the only
/// kind the game hands to a browser.
bool IsWebAddress(std::string_view url);

/// Starts the desktop's opener (xdg-open) with the address as its one argument — no shell is
/// involved, so nothing in the address is ever run. False (logged) for an address that is not a
/// web address or when the opener cannot be started.
bool OpenInBrowser(const std::string& url);

}  // namespace zoki::web

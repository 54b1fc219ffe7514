// The game in a window: `zoki` without --headless. Opens the desktop window, plays with sound
// when there is an output device (silently otherwise), and ends when the window closes or after
// --quit-after seconds.
#pragma once

#include <functional>
#include <string>

#include "app/options.hpp"

namespace zoki {

/// Runs the window's frame loop; returns the exit status (0 after a clean end, 1 when there is no
/// display or the window cannot open).
int RunWindow(const Options& options, const std::string& argv0);

class Runtime;

/// The `shot FILE.png` of the headless driver: the runtime's current frame drawn offscreen at the
/// engine's screen size by the window's drawing code, written as a PNG. Needs no display.
std::function<bool(const std::string& path, std::string& error)> ShotTaker(Runtime& runtime,
                                                                           const std::string& assetDir);

/// The line printed when there is no display to open a window on.
std::string NoDisplayMessage(const std::string& why);

}  // namespace zoki

// The built-in demo: leaves the title, starts a run at 120 BPM and plays a few bars headless,
// printing every cue. It is what `zoki --headless --demo` runs.
#pragma once

namespace zoki {

inline constexpr const char* kDemoScript = R"(# a few bars of a run, 60 frames a second
frame 0.0166667 30
call TitleClick
frame 0.0166667 90
call StartFunction
frame 0.0166667 600
)";

}  // namespace zoki

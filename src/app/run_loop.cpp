#include "app/run_loop.hpp"

#include <algorithm>
#include <cmath>

namespace zoki {

RunLoop::RunLoop(Runtime& runtime, Host& host, std::function<bool()> ready)
    : runtime_(runtime), host_(host), ready_(std::move(ready)) {}

bool RunLoop::Frame(double nowSeconds) {
  if (!host_.Pump(runtime_.engine)) return false;
  if (!started_) {
    // Background preparation comes back here until the first frame can show it.
    runtime_.tasks->RunReplies();
    if (ready_ && !ready_()) return true;
    started_ = true;
    last_ = nowSeconds;
  }
  const double elapsed = std::clamp(nowSeconds - last_, 0.0, kMaxFrameSeconds);
  last_ = nowSeconds;
  // The host's pace, from the turns that were not stalls.
  if (elapsed > 0.0 && elapsed < 0.1) pace_ = pace_ > 0.0 ? pace_ + (elapsed - pace_) * 0.05 : elapsed;
  const double owed = elapsed + carry_;
  double dt = steady_;
  if (steady_ <= 0.0 || std::abs(owed - steady_) >= kSteadySlack) {
    // Off the pace (or the first frame): the time owed, and the pace taken anew.
    dt = std::max(0.0, std::floor(owed * kTimeGrid) / kTimeGrid);
    steady_ = std::round(pace_ * kTimeGrid) / kTimeGrid;
  }
  carry_ = owed - dt;
  runtime_.Frame(static_cast<float>(dt));
  host_.Present();
  ++frames_;
  return true;
}

}  // namespace zoki

#include "app/run_loop.hpp"

#include <algorithm>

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
  const double dt = std::clamp(nowSeconds - last_, 0.0, kMaxFrameSeconds);
  last_ = nowSeconds;
  runtime_.Frame(static_cast<float>(dt));
  host_.Present();
  ++frames_;
  return true;
}

}  // namespace zoki

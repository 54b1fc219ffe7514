/*
 * Works out progress from the time since the start rather than by adding steps, so uneven frames
 * leave no drift.
 */
#include "platform/tween/tween.hpp"

#include <algorithm>
#include <cmath>

namespace zoki::tween {
namespace {
double Now() { return detail::CurrentRoutineClock().now; }
}  // namespace

float ShortestAngle(float from, float to) {
  // fmod keeps the sign of its input, so d begins in (-360, 360): 350 to 10 gives -340, then 20;
  // 180 to 0 gives -180, then 180.
  float d = std::fmod(to - from, 360.0f);
  if (d <= -180.0f) d += 360.0f;
  if (d > 180.0f) d -= 360.0f;
  return d;
}

Routine MoveXBy(GameObject& target, float distance, float duration) {
  const Vec3 start = target.position();
  const double t0 = Now();
  for (;;) {
    const double elapsed = Now() - t0;
    const float k = duration > 0.0f ? static_cast<float>(std::clamp(elapsed / static_cast<double>(duration), 0.0, 1.0)) : 1.0f;
    // Only x comes from the tween; y and z are read afresh, so other moves along them survive.
    Vec3 p = target.position();
    p.x = start.x + distance * k;
    target.SetPosition(p);
    if (k >= 1.0f) co_return;
    co_await NextFrame{};
  }
}

Routine RotateTo(GameObject& target, Vec3 degrees, float duration) {
  const Vec3 start = target.localRotation();
  const Vec3 change{ShortestAngle(start.x, degrees.x), ShortestAngle(start.y, degrees.y), ShortestAngle(start.z, degrees.z)};
  const double t0 = Now();
  for (;;) {
    const double elapsed = Now() - t0;
    const float k = duration > 0.0f ? static_cast<float>(std::clamp(elapsed / static_cast<double>(duration), 0.0, 1.0)) : 1.0f;
    if (k >= 1.0f) {
      // The given angles are written as they stand, since start + change may differ from them by
      // whole turns.
      target.SetLocalRotation(degrees);
      co_return;
    }
    target.SetLocalRotation({start.x + change.x * k, start.y + change.y * k, start.z + change.z * k});
    co_await NextFrame{};
  }
}

}  // namespace zoki::tween

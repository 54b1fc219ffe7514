// Tweens: a relative move along x and a rotation of the local orientation to given angles, each
// over a duration, linear. A tween is a routine; start it on the object it moves, so it ends
// with that object:
//
//   obj.scene().StartRoutine(obj, tween::MoveXBy(obj, -1.2f, 0.2f));
//
// Each tween takes its start value when it starts and writes start + progress * change every
// frame, ending exactly on its target. Two identical tweens started together therefore land
// where one would.
#pragma once

#include "platform/engine/math.hpp"
#include "platform/engine/object.hpp"
#include "platform/engine/routine.hpp"

namespace zoki::tween {

/// Moves `target` by `distance` along world x over `duration` seconds.
Routine MoveXBy(GameObject& target, float distance, float duration);
/// Turns the local rotation of `target` to `degrees` over `duration` seconds, each axis the shorter way.
Routine RotateTo(GameObject& target, Vec3 degrees, float duration);
/// The signed change from `from` to `to` in degrees along the shorter way, in (-180, 180].
float ShortestAngle(float from, float to);

}  // namespace zoki::tween

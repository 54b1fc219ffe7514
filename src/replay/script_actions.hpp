// The actions of a script that act on the game directly rather than through input: calling an
// operation, moving a slider, typing into a field. The headless driver runs them from its
// commands, and a playback runs the ones a recording kept, through the same code.
#pragma once

#include <functional>
#include <string_view>

namespace zoki {

class GameObject;
class InputField;
class Scene;
class Slider;

/// The public no-argument operation named as the driver's `call` takes it: "NAME" is an operation
/// of GameManager, "OBJECT.NAME" one of a component on the scene object OBJECT or, failing
/// that, of the first component of the class OBJECT. Empty when there is none.
std::function<void()> FindSceneOperation(Scene& scene, std::string_view operation);

/// Sets the slider as a drag would: its listeners hear the change.
void SlideTo(Slider& slider, float value);

/// Types `text` into the field as the player would: the field takes the focus, and the characters
/// come in one after another.
void TypeInto(Scene& scene, InputField& field, std::string_view text);

}  // namespace zoki

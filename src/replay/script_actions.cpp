/*
 * Resolves a script's operation name to a callable, and moves sliders and fills input fields
 * through their own SetValue and Type. An unresolved name yields an empty function, which must be
 * tested before it is called.
 */
#include "replay/script_actions.hpp"

#include <string>

#include "game/game_manager.hpp"
#include "platform/engine/binding.hpp"
#include "platform/engine/scene.hpp"
#include "platform/engine/ui.hpp"

namespace zoki {

std::function<void()> FindSceneOperation(Scene& scene, std::string_view operation) {
  // Splits at the last dot: "A.B.Op" means target "A.B", operation "Op".
  const std::size_t dot = operation.rfind('.');
  if (dot == std::string_view::npos) {
    GameObject* gm = scene.Find("GameManager");
    GameManager* manager = gm ? gm->GetComponent<GameManager>() : nullptr;
    return manager ? FindOperation(*manager, operation) : std::function<void()>{};
  }
  const std::string_view target = operation.substr(0, dot);
  const std::string_view op = operation.substr(dot + 1);
  std::function<void()> call;
  if (GameObject* o = scene.Find(target)) {
    for (const auto& c : o->components()) {
      if (!call) call = FindOperation(*c, op);
    }
  }
  // Also reached when the named object exists but none of its components has the operation.
  if (!call) {
    for (GameObject* o : scene.objects()) {
      if (Component* c = o->GetComponentByName(target)) {
        call = FindOperation(*c, op);
        if (call) break;
      }
    }
  }
  return call;
}

void SlideTo(Slider& slider, float value) { slider.SetValue(value); }

void TypeInto(Scene& scene, InputField& field, std::string_view text) {
  for (GameObject* other : scene.objects()) {
    if (auto* f = other->GetComponent<InputField>()) f->focused = f == &field;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t len = 1;
    const auto lead = static_cast<unsigned char>(text[i]);
    // UTF-8 lead byte gives the length: 0xC3 0xA9 goes in as one two-byte piece.
    if (lead >= 0xF0u) len = 4;
    else if (lead >= 0xE0u) len = 3;
    else if (lead >= 0xC0u) len = 2;
    // substr stops at the text's end, so a truncated last character is passed short.
    field.Type(text.substr(i, len));
    i += len;
  }
}

}  // namespace zoki

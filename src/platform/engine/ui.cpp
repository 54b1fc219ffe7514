/*
 * Implements the UI components' reactions to input, their world rectangles, the sprite table and
 * the camera's conversions between pixels and world units. Changes reach game code through lists
 * of callbacks, and each notifying method calls a copy of its list, so a callback may change the
 * bindings while it runs. The new value or text is stored before the callbacks are called.
 */
#include "platform/engine/ui.hpp"

#include <algorithm>

namespace zoki {

// The size counts only on first use; later calls get the existing sprite whatever size they pass.
// Adding to the end of a deque leaves its elements in place, so the pointers in byName_ and those
// handed out stay valid.
const Sprite* SpriteSet::Get(std::string_view name, float width, float height) {
  if (const Sprite* s = Find(name)) return s;
  sprites_.push_back(Sprite{std::string(name), width, height});
  const Sprite* s = &sprites_.back();
  byName_.emplace(s->name, s);
  return s;
}

const Sprite* SpriteSet::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

namespace {
Rect RectOf(const GameObject& o, float w, float h) {
  const Vec3 p = o.position();
  const Vec3 s = o.lossyScale();
  return {p.x, p.y, w * std::abs(s.x), h * std::abs(s.y)};
}
}  // namespace

Rect Image::WorldRect() const { return RectOf(gameObject(), width, height); }
Rect Text::WorldRect() const { return RectOf(gameObject(), width, height); }
Rect Slider::WorldRect() const { return RectOf(gameObject(), trackWidth, trackHeight); }

void Button::Click() const {
  if (!interactable) return;
  // Copy first: an operation may rebind or destroy the button.
  const auto calls = onClick;
  for (const auto& call : calls) {
    if (call) call();
  }
}

void Slider::SetValue(float v) {
  // Clamped before the comparison, so dragging past the end notifies once: at a maximum of 1, a
  // second 5 is again 1 and returns. minValue must not exceed maxValue.
  v = std::clamp(v, minValue, maxValue);
  if (v == value_) return;
  value_ = v;
  const auto listeners = onValueChanged;
  for (const auto& l : listeners) {
    if (l) l(value_);
  }
}

void Slider::SetValueWithoutNotify(float v) { value_ = std::clamp(v, minValue, maxValue); }

namespace {
// Counts the bytes that are not continuation bytes (10xxxxxx), so a two-byte é counts once.
std::size_t Utf8Length(std::string_view s) {
  std::size_t n = 0;
  for (char ch : s) {
    if ((static_cast<unsigned char>(ch) & 0xC0u) != 0x80u) ++n;
  }
  return n;
}
}  // namespace

void InputField::Type(std::string_view utf8) {
  std::size_t have = Utf8Length(text);
  std::size_t i = 0;
  // The limit counts characters, not bytes: with 63 of 64 used, typing "ab" adds only "a".
  while (i < utf8.size() && have < characterLimit) {
    std::size_t len = 1;
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead >= 0xF0u) {
      len = 4;
    } else if (lead >= 0xE0u) {
      len = 3;
    } else if (lead >= 0xC0u) {
      len = 2;
    }
    // A character cut off at the end of the input is dropped whole, not stored in part.
    if (i + len > utf8.size()) break;
    // Control characters are not text.
    if (len > 1 || lead >= 0x20u) {
      text.append(utf8.substr(i, len));
      ++have;
    }
    i += len;
  }
  const auto listeners = onValueChanged;
  for (const auto& l : listeners) {
    if (l) l(text);
  }
}

void InputField::Backspace() {
  if (text.empty()) return;
  // Steps back over continuation bytes to the start of the last character: for "aé" (61 C3 A9) cut
  // goes from 2 to 1, leaving "a".
  std::size_t cut = text.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) --cut;
  text.erase(cut);
  const auto listeners = onValueChanged;
  for (const auto& l : listeners) {
    if (l) l(text);
  }
}

void InputField::Submit() const {
  const auto listeners = onSubmit;
  for (const auto& l : listeners) {
    if (l) l();
  }
}

// Screen y grows downwards and world y upwards, hence the minus. On a 1280×720 screen with size
// 4.5 a unit is 80 pixels, so with the camera at the origin pixel (0, 0) is (-8, 4.5). The screen
// height must not be zero.
Vec2 Camera::ScreenToWorld(Vec2 screen, float screenW, float screenH) const {
  const Vec3 c = gameObject().position();
  const float ppu = PixelsPerUnit(screenH);
  return {c.x + (screen.x - screenW * 0.5f) / ppu, c.y - (screen.y - screenH * 0.5f) / ppu};
}

// The inverse of ScreenToWorld for the same screen size: (-8, 4.5) in that example goes back to
// pixel (0, 0).
Vec2 Camera::WorldToScreen(Vec2 world, float screenW, float screenH) const {
  const Vec3 c = gameObject().position();
  const float ppu = PixelsPerUnit(screenH);
  return {screenW * 0.5f + (world.x - c.x) * ppu, screenH * 0.5f - (world.y - c.y) * ppu};
}

}  // namespace zoki

// UI elements: pictures, labels, buttons, sliders and text fields. All sit in world units under
// the one orthographic camera; they are drawn in hierarchy order.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/object.hpp"

namespace zoki {

/// A named picture handle. The name is what the headless driver prints and what the desktop
/// binding looks the picture up by; its size is the picture's natural size in world units.
struct Sprite {
  std::string name;
  float width = 1.0f;
  float height = 1.0f;
};

/// Every sprite the game uses, by name, with stable addresses for the whole program.
class SpriteSet {
 public:
  /// The sprite of that name, created on first use with the given natural size.
  const Sprite* Get(std::string_view name, float width = 1.0f, float height = 1.0f);
  const Sprite* Find(std::string_view name) const;
  const std::deque<Sprite>& all() const { return sprites_; }

 private:
  std::deque<Sprite> sprites_;
  std::map<std::string, const Sprite*, std::less<>> byName_;
};

/// Shared by pictures and labels: a rectangle centred on the object, and a colour.
class Graphic {
 public:
  Color color{};
  float width = 1.0f;   // world units
  float height = 1.0f;  // world units
  /// Whether a press over it can reach a button on the same object.
  bool raycastTarget = true;
};

class Image final : public ComponentOf<Image>, public Graphic {
 public:
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  const char* TypeName() const override { return "Image"; }
  void Describe(Inspector& ins) override { ins.Float("fillAmount", fillAmount); }

  const Sprite* sprite = nullptr;
  /// 0..1: how much of the picture shows (the title wipe lowers it).
  float fillAmount = 1.0f;
  FillMethod fillMethod = FillMethod::Horizontal;
  /// The centre part of the picture shown across the rectangle, as shares of its width and
  /// height (1: all of it). A backdrop sized to the screen shows the part of its picture that
  /// fits, and only that part is kept for drawing.
  float cropWidth = 1.0f;
  float cropHeight = 1.0f;
  /// The world rectangle it covers.
  Rect WorldRect() const;
};

class Text final : public ComponentOf<Text>, public Graphic {
 public:
  enum class Align { Left, Center, Right };
  const char* TypeName() const override { return "Text"; }
  std::string text;
  float fontSize = 0.5f;  // height of a line in world units
  Align align = Align::Center;
  Rect WorldRect() const;
};

/// A button: a press on its object's picture calls every bound operation, in binding order.
class Button final : public ComponentOf<Button> {
 public:
  const char* TypeName() const override { return "Button"; }
  bool interactable = true;
  std::vector<std::function<void()>> onClick;
  /// Bound operations by name, for the record (the driver and the docs show them).
  std::vector<std::string> boundNames;
  void Click() const;
};

/// A slider between minValue and maxValue. Setting `value` through SetValue notifies listeners
/// when it changes, as a drag does.
class Slider final : public ComponentOf<Slider> {
 public:
  const char* TypeName() const override { return "Slider"; }
  void Describe(Inspector& ins) override { ins.Float("value", value_); }
  float value() const { return value_; }
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float minValue = 0.0f;
  float maxValue = 1.0f;
  std::vector<std::function<void(float)>> onValueChanged;
  /// The track's rectangle in world units, for pointer drags.
  float trackWidth = 4.0f;
  float trackHeight = 0.5f;
  Rect WorldRect() const;

 private:
  float value_ = 0.0f;
};

/// A single-line text entry; password mode hides what is typed when drawn.
class InputField final : public ComponentOf<InputField> {
 public:
  const char* TypeName() const override { return "InputField"; }
  std::string text;
  bool password = false;
  std::size_t characterLimit = 64;
  bool focused = false;
  std::vector<std::function<void(const std::string&)>> onValueChanged;
  /// Enter pressed while the field has the focus.
  std::vector<std::function<void()>> onSubmit;
  /// Appends typed text (UTF-8), keeping within the limit in characters.
  void Type(std::string_view utf8);
  void Backspace();
  void Submit() const;
};

/// The orthographic camera: `orthographicSize` is half the visible height in world units; the
/// visible width follows the screen's aspect ratio.
class Camera final : public ComponentOf<Camera> {
 public:
  const char* TypeName() const override { return "Camera"; }
  void Describe(Inspector& ins) override { ins.Float("orthographicSize", orthographicSize); }
  float orthographicSize = 4.5f;
  Color background = Color32(10, 8, 20, 255);
  /// Screen pixels (origin top left, y down) to world units and back, for a screen of w×h.
  Vec2 ScreenToWorld(Vec2 screen, float screenW, float screenH) const;
  Vec2 WorldToScreen(Vec2 world, float screenW, float screenH) const;
  /// Pixels per world unit on a screen of that height.
  float PixelsPerUnit(float screenH) const { return screenH / (2.0f * orthographicSize); }
};

}  // namespace zoki

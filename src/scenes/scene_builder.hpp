// What the builders of the game scene share: the layout of the screen, named once, and a small
// helper that makes objects, pictures, labels and bound buttons.
//
// Layout is in world units under one orthographic camera showing 16 × 9 units (10 high); the board
// is one unit a cell. Objects are named after the GameManager field that refers to them; where a
// field names a picture of an object (Zoki and ZokiImage), the picture is a child object of its
// own.
#pragma once

#include <string>

#include "platform/engine/binding.hpp"
#include "platform/engine/engine.hpp"

namespace zoki::layout {

// The view: 10 units high, 16:9 wide; every placement of the hand layouts fits in it.
inline constexpr float kViewH = 10.0f;
inline constexpr float kViewW = kViewH * 16.0f / 9.0f;

// Rows of the screen.
inline constexpr float kTopRowY = 3.95f;            // start, retry, the hand-layout buttons
inline constexpr float kAdvertRowY = 4.35f;         // the advert menu, above the top row
inline constexpr float kBottomRowY = -4.35f;        // the title's round buttons
inline constexpr float kBoardMiddleY = -1.2333333f;  // level with the board's middle row

// Sizes of the buttons and pictures that appear more than once.
inline constexpr float kDifficultyW = 2.4f;  // Easy, Normal, Hard
inline constexpr float kTempoW = 1.6f;       // 120, 140, 180
inline constexpr float kChoiceH = 0.9f;
inline constexpr float kWideButtonW = 3.0f;  // start, retry
inline constexpr float kWideButtonH = 1.1f;
inline constexpr float kRoundButton = 1.1f;  // settings, credits, privacy policy, share
inline constexpr float kHandButton = 1.2f;
inline constexpr float kArrow = 1.4f;        // a touch arrow, square
inline constexpr float kArrowSpread = 1.5f;  // from a diamond's centre to each arrow
inline constexpr float kCell = 1.0f;

// Panels: a frame over a veil, with a close button in its corner.
inline constexpr float kPanelW = 10.0f;
inline constexpr float kPanelH = 6.5f;
inline constexpr float kPanelCloseX = 4.4f;
inline constexpr float kPanelCloseY = 2.7f;
inline constexpr float kCloseButton = 0.8f;

}  // namespace zoki::layout

namespace zoki {

class SceneBuilder {
 public:
  explicit SceneBuilder(Scene& scene) : scene_(scene), sprites_(scene.engine().sprites) {}

  Scene& scene() const { return scene_; }

  GameObject& Obj(const std::string& name, GameObject* parent, Vec3 local = {}) {
    GameObject& o = scene_.CreateObject(name, parent);
    o.SetLocalPosition(local);
    return o;
  }
  const Sprite* SpriteOf(const std::string& name, float w, float h) { return sprites_.Get(name, w, h); }
  /// A picture of w × h units; no sprite name draws a plain rectangle of its colour.
  Image& Img(GameObject& o, const std::string& sprite, float w, float h, bool raycast = false) {
    Image& img = o.AddComponent<Image>();
    img.sprite = sprite.empty() ? nullptr : sprites_.Get(sprite, w, h);
    img.width = w;
    img.height = h;
    img.raycastTarget = raycast;
    return img;
  }
  Text& Label(GameObject& o, const std::string& text, float size, float w, float h) {
    Text& t = o.AddComponent<Text>();
    t.text = text;
    t.fontSize = size;
    t.width = w;
    t.height = h;
    t.raycastTarget = false;
    return t;
  }
  /// Binds the object's button (made if there is none) to the operation `op` of `target`.
  Button& Btn(GameObject& o, Component& target, const char* op) {
    Button& b = o.GetComponent<Button>() ? *o.GetComponent<Button>() : o.AddComponent<Button>();
    BindButton(b, target, op);
    return b;
  }
  /// A button with its picture on the same object.
  Image& ButtonObj(GameObject& o, Component& target, const char* op, const std::string& sprite, float w, float h) {
    Image& img = Img(o, sprite, w, h, true);
    Btn(o, target, op);
    return img;
  }

 private:
  Scene& scene_;
  SpriteSet& sprites_;
};

}  // namespace zoki

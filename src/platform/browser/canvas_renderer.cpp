#include "platform/browser/canvas_renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "platform/log.hpp"

extern "C" {
// library_zoki.js
void zoki_sprite_define(int id, const char* name);
int zoki_sprite_units(int id, float* w, float* h);
void zoki_text_define(int id, const char* text);
void zoki_canvas_draw(const float* cmds, int count);
int zoki_canvas_shot(const char* path, int width, int height, const float* cmds, int count);
}

namespace zoki::browser {

namespace {

using sdl::ChannelByte;
using sdl::PixelRect;

// Both edges rounded, so neighbouring pictures meet without gaps or overlaps.
PixelRect Snap(const PixelRect& r) {
  const float x0 = std::round(r.x);
  const float y0 = std::round(r.y);
  return {x0, y0, std::round(r.x + r.w) - x0, std::round(r.y + r.h) - y0};
}

float Byte(float channel) { return static_cast<float>(ChannelByte(channel)); }

// A crop worked out on a picture this many units wide and high, sent as fractions of the picture.
constexpr int kFillUnits = 1 << 16;

std::size_t Characters(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1u : 0u;
  return n;
}

// Labels are named once; a scene that shows ever new texts (a counter) starts the table over.
constexpr std::size_t kMaxTexts = 4096;

}  // namespace

std::map<std::string, CanvasRenderer::SpriteInfo, std::less<>> CanvasRenderer::sprites_;
std::map<std::string, int, std::less<>> CanvasRenderer::texts_;

int CanvasRenderer::SpriteId(std::string_view name) {
  auto it = sprites_.find(name);
  if (it == sprites_.end()) {
    SpriteInfo info;
    info.id = static_cast<int>(sprites_.size()) + 1;
    const std::string owned(name);
    zoki_sprite_define(info.id, owned.c_str());
    info.known = zoki_sprite_units(info.id, &info.w, &info.h) != 0;
    if (!info.known) LogWarning("sprite " + owned + " has no picture (not in the sprite manifest); drawing a placeholder");
    it = sprites_.emplace(owned, info).first;
  }
  return it->second.known ? it->second.id : 0;
}

bool CanvasRenderer::Units(std::string_view name, float& w, float& h) {
  if (SpriteId(name) == 0) return false;
  const SpriteInfo& info = sprites_.find(name)->second;
  w = info.w;
  h = info.h;
  return true;
}

int CanvasRenderer::TextId(std::string_view text) {
  auto it = texts_.find(text);
  if (it != texts_.end()) return it->second;
  if (texts_.size() >= kMaxTexts) texts_.clear();
  const int id = static_cast<int>(texts_.size()) + 1;
  const std::string owned(text);
  zoki_text_define(id, owned.c_str());
  texts_.emplace(owned, id);
  return id;
}

void CanvasRenderer::Put(DrawOp op, std::initializer_list<float> args) {
  cmds_.push_back(static_cast<float>(op));
  cmds_.insert(cmds_.end(), args);
}

void CanvasRenderer::Build(const Scene& scene, float screenW, float screenH) {
  cmds_.clear();
  fields_.clear();
  screenW_ = screenW;
  screenH_ = screenH;
  const Camera* cam = scene.mainCamera;
  if (!cam) {
    Put(DrawOp::Clear, {0, 0, 0});
    return;
  }
  ppu_ = cam->PixelsPerUnit(screenH);
  Put(DrawOp::Clear, {Byte(cam->background.r), Byte(cam->background.g), Byte(cam->background.b)});
  scene.ForEachInHierarchyOrder([&](GameObject& o) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components()) {
      if (!c->enabled) continue;
      const Component* comp = c.get();
      if (const auto* img = dynamic_cast<const Image*>(comp)) {
        DrawImage(*img, *cam);
      } else if (const auto* txt = dynamic_cast<const Text*>(comp)) {
        DrawText(*txt, *cam);
      } else if (const auto* s = dynamic_cast<const Slider*>(comp)) {
        DrawSlider(*s, *cam);
      } else if (const auto* f = dynamic_cast<const InputField*>(comp)) {
        DrawField(*f, o, *cam);
      }
    }
  });
}

void CanvasRenderer::Draw(const Scene& scene, float screenW, float screenH) {
  Build(scene, screenW, screenH);
  zoki_canvas_draw(cmds_.data(), static_cast<int>(cmds_.size()));
}

bool CanvasRenderer::Shot(const Scene& scene, int width, int height, const std::string& path) {
  Build(scene, static_cast<float>(width), static_cast<float>(height));
  return zoki_canvas_shot(path.c_str(), width, height, cmds_.data(), static_cast<int>(cmds_.size())) != 0;
}

void CanvasRenderer::DrawImage(const Image& img, const Camera& cam) {
  if (ChannelByte(img.color.a) == 0) return;  // the board's unlit cells, hidden walkers
  const GameObject& o = img.gameObject();
  const PixelRect dst = sdl::ToScreen(cam, img.WorldRect(), screenW_, screenH_);
  if (!img.sprite) {
    // A picture without a sprite is a plain rectangle of its colour.
    const sdl::FillCrop crop = sdl::CropForFill(img.fillMethod, img.fillAmount, 1, 1, dst);
    if (crop.empty) return;
    const PixelRect r = Snap(crop.dst);
    Put(DrawOp::Fill, {r.x, r.y, r.w, r.h, Byte(img.color.r), Byte(img.color.g), Byte(img.color.b), Byte(img.color.a)});
    return;
  }
  const Vec3 scale = o.lossyScale();
  Blit(img.sprite->name, dst, img.color, sdl::ScreenAngle(o.worldRotationZ()), img.fillMethod, img.fillAmount,
       scale.x < 0.0f, scale.y < 0.0f);
}

void CanvasRenderer::Blit(std::string_view sprite, const PixelRect& dst, Color color, double angle,
                          Image::FillMethod method, float fill, bool flipX, bool flipY) {
  const std::uint8_t alpha = ChannelByte(color.a);
  if (alpha == 0 || dst.w <= 0.0f || dst.h <= 0.0f) return;
  const sdl::FillCrop crop = sdl::CropForFill(method, fill, kFillUnits, kFillUnits, dst);
  if (crop.empty) return;
  const int id = SpriteId(sprite);
  if (id == 0) {
    Placeholder(sprite, crop.dst, alpha);
    return;
  }
  const PixelRect d = angle == 0.0 ? Snap(crop.dst) : crop.dst;
  constexpr float unit = 1.0f / static_cast<float>(kFillUnits);
  Put(DrawOp::Picture,
      {static_cast<float>(id), d.x, d.y, d.w, d.h, static_cast<float>(crop.src.x) * unit,
       static_cast<float>(crop.src.y) * unit, static_cast<float>(crop.src.w) * unit,
       static_cast<float>(crop.src.h) * unit, Byte(color.r), Byte(color.g), Byte(color.b), static_cast<float>(alpha),
       static_cast<float>(angle), crop.pivotX, crop.pivotY, flipX ? 1.0f : 0.0f, flipY ? 1.0f : 0.0f});
}

void CanvasRenderer::Placeholder(std::string_view name, const PixelRect& dst, std::uint8_t alpha) {
  const PixelRect r = Snap(dst);
  const auto a = static_cast<float>(alpha);
  Put(DrawOp::Fill, {r.x, r.y, r.w, r.h, 96, 96, 104, std::floor(a * 7.0f / 8.0f)});
  Put(DrawOp::Outline, {r.x, r.y, r.w, r.h, 220, 220, 220, a});
  const float line = std::min(dst.h * 0.3f, 0.25f * ppu_);
  if (line >= 6.0f) Label(name, dst, line, Text::Align::Center, Color{1.0f, 1.0f, 1.0f, a / 255.0f}, 0.0);
}

void CanvasRenderer::Label(std::string_view text, const PixelRect& box, float linePixels, Text::Align align,
                           Color color, double angle) {
  const std::uint8_t alpha = ChannelByte(color.a);
  if (alpha == 0 || text.empty() || std::lround(linePixels) <= 0) return;
  Put(DrawOp::Label, {static_cast<float>(TextId(text)), box.x, box.y, box.w, box.h, std::round(linePixels),
                      static_cast<float>(align), Byte(color.r), Byte(color.g), Byte(color.b),
                      static_cast<float>(alpha), static_cast<float>(angle)});
}

void CanvasRenderer::DrawText(const Text& txt, const Camera& cam) {
  if (ChannelByte(txt.color.a) == 0 || txt.text.empty()) return;
  const GameObject& o = txt.gameObject();
  const PixelRect box = sdl::ToScreen(cam, txt.WorldRect(), screenW_, screenH_);
  const float line = txt.fontSize * ppu_ * std::abs(o.lossyScale().y);
  Label(txt.text, box, line, txt.align, txt.color, sdl::ScreenAngle(o.worldRotationZ()));
}

void CanvasRenderer::DrawSlider(const Slider& s, const Camera& cam) {
  const Rect r = s.WorldRect();
  // The track's pictures keep their own proportions along the track's width.
  float trackW = r.w;
  float trackH = r.h * 0.5f;
  float handleW = r.h;
  float handleH = r.h;
  Units("SliderTrackSprite", trackW, trackH);
  Units("SliderHandleSprite", handleW, handleH);
  const float k = trackW > 0.0f ? r.w / trackW : 1.0f;
  const float span = s.maxValue - s.minValue;
  const float share = span > 0.0f ? std::clamp((s.value() - s.minValue) / span, 0.0f, 1.0f) : 0.0f;
  const PixelRect bar = sdl::ToScreen(cam, Rect{r.cx, r.cy, r.w, std::min(r.h, trackH * k)}, screenW_, screenH_);
  const Rect handle{r.cx - r.w * 0.5f + r.w * share, r.cy, handleW * k, handleH * k};
  const Color white{};
  Blit("SliderTrackSprite", bar, white, 0.0, Image::FillMethod::Horizontal, 1.0f, false, false);
  Blit("SliderFillSprite", bar, white, 0.0, Image::FillMethod::Horizontal, share, false, false);
  Blit("SliderHandleSprite", sdl::ToScreen(cam, handle, screenW_, screenH_), white, 0.0, Image::FillMethod::Horizontal,
       1.0f, false, false);
}

void CanvasRenderer::DrawField(const InputField& f, const GameObject& o, const Camera& cam) {
  const auto* img = o.GetComponent<Image>();
  const Vec3 p = o.position();
  const PixelRect spot = img ? sdl::ToScreen(cam, img->WorldRect(), screenW_, screenH_)
                             : sdl::ToScreen(cam, Rect{p.x, p.y, 4.0f, 0.6f}, screenW_, screenH_);
  fields_.push_back({spot, f.focused, f.password});
  std::string shown;
  if (f.password) {
    for (std::size_t i = Characters(f.text); i > 0; --i) shown += "\u2022";
  } else {
    shown = f.text;
  }
  if (f.focused) shown += "|";
  if (shown.empty()) return;
  if (img) {
    // Typed text sits inside the field's picture, dark on light, with a little room at the left.
    PixelRect box = spot;
    const float pad = std::min(box.h * 0.25f, 0.15f * ppu_);
    box.x += pad;
    box.w -= 2.0f * pad;
    Label(shown, box, box.h * 0.55f, Text::Align::Left, Color{0.12f, 0.12f, 0.14f, 1.0f}, 0.0);
    return;
  }
  Label(shown, spot, 0.45f * ppu_, Text::Align::Left, Color{}, 0.0);
}

}  // namespace zoki::browser

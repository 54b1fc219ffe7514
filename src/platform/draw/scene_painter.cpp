/*
 * Walks a scene's active objects and turns their enabled components into parts measured in screen
 * pixels, which go to a ScenePainter in the order they are met. PaintScene drives the Walk helper,
 * which places world rectangles through the camera and drops what would not show. The free
 * functions after it hold the layout rules, such as slider proportions, snapping, cropping and
 * label placement, and keep no state. The views and pointers inside a part are borrowed from the
 * scene or the walk, so a painter that keeps a part beyond the call must copy what they refer to.
 */
#include "platform/draw/scene_painter.hpp"

#include <algorithm>
#include <cmath>

namespace zoki::draw {

namespace {

// A fill amount is worked out on a picture this many pixels across, for what shows of it.
constexpr int kShownUnits = 1024;

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so a two-byte "é" counts
// once.
std::size_t Characters(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1u : 0u;
  return n;
}

class Walk {
 public:
  Walk(const Camera& cam, float w, float h, ScenePainter& painter)
      : cam_(cam), w_(w), h_(h), ppu_(cam.PixelsPerUnit(h)), painter_(painter) {}

  void Image(const zoki::Image& img) {
    // Tests the byte that would be drawn, not the float, so an alpha of 0.001 is skipped as well.
    if (ChannelByte(img.color.a) == 0) return;  // the board's unlit cells, hidden walkers
    const GameObject& o = img.gameObject();
    const PixelRect dst = ToScreen(cam_, img.WorldRect(), w_, h_);
    // The real texture size isn't known here, so the fill is tried on a nominal one; amounts that
    // round to 0 of 1024 units draw nothing.
    const FillCrop shown = CropForFill(img.fillMethod, img.fillAmount, kShownUnits, kShownUnits, dst);
    if (shown.empty) return;
    if (!img.sprite) {
      // On a one-pixel picture the fill rounds to 0 or 1: at 0.4 the part is still sent with
      // `filled` false, at 0.5 it is filled over half of dst.
      const FillCrop crop = CropForFill(img.fillMethod, img.fillAmount, 1, 1, dst);
      painter_.Rectangle({&o, shown.dst, crop.dst, !crop.empty, img.color});
      return;
    }
    const Vec3 scale = o.lossyScale();
    PicturePart p;
    p.owner = &o;
    p.sprite = img.sprite;
    p.name = img.sprite->name;
    p.rect = dst;
    p.shown = shown.dst;
    p.color = img.color;
    p.angle = ScreenAngle(o.worldRotationZ());
    p.method = img.fillMethod;
    p.amount = img.fillAmount;
    p.flipX = scale.x < 0.0f;
    p.flipY = scale.y < 0.0f;
    p.cropW = img.cropWidth;
    p.cropH = img.cropHeight;
    painter_.Picture(p);
  }

  void Text(const zoki::Text& txt) {
    if (ChannelByte(txt.color.a) == 0 || txt.text.empty()) return;
    const GameObject& o = txt.gameObject();
    // The absolute value keeps the line height positive on an object mirrored by a negative scale.
    const float line = txt.fontSize * ppu_ * std::abs(o.lossyScale().y);
    painter_.Label({&o, false, txt.text, ToScreen(cam_, txt.WorldRect(), w_, h_), line, txt.align, txt.color,
                    ScreenAngle(o.worldRotationZ())});
  }

  void Slider(const zoki::Slider& s) {
    for (const SliderPicture& part : SliderParts(s, cam_, w_, h_, painter_)) {
      PicturePart p;
      p.owner = &s.gameObject();
      p.sliderPart = true;
      p.name = part.name;
      p.rect = part.rect;
      p.shown = part.rect;
      p.amount = part.amount;
      painter_.Picture(p);
    }
  }

  void Field(const InputField& f, const GameObject& o) {
    const auto* img = o.GetComponent<zoki::Image>();
    const Vec3 at = o.position();
    const PixelRect spot = img ? ToScreen(cam_, img->WorldRect(), w_, h_) : ToScreen(cam_, Rect{at.x, at.y, 4.0f, 0.6f}, w_, h_);
    painter_.Field(f, spot);
    shown_ = FieldText(f);
    if (shown_.empty()) return;
    if (img) {
      // Typed text sits inside the field's picture, dark on light, with a little room at the left.
      PixelRect box = spot;
      // A quarter of the height, but at most 0.15 world units, so that a tall field doesn't push
      // its text far in.
      const float pad = std::min(box.h * 0.25f, 0.15f * ppu_);
      box.x += pad;
      box.w -= 2.0f * pad;
      painter_.Label({&o, true, shown_, box, box.h * 0.55f, Text::Align::Left, Color{0.12f, 0.12f, 0.14f, 1.0f}, 0.0});
      return;
    }
    painter_.Label({&o, true, shown_, spot, 0.45f * ppu_, Text::Align::Left, Color{}, 0.0});
  }

 private:
  const Camera& cam_;
  float w_;
  float h_;
  float ppu_;
  ScenePainter& painter_;
  std::string shown_;  // a field's text as shown, alive while its label is painted
};

}  // namespace

void PaintScene(const Scene& scene, const Camera& camera, float screenW, float screenH, ScenePainter& painter) {
  Walk walk(camera, screenW, screenH, painter);
  scene.ForEachInHierarchyOrder([&](GameObject& o) {
    if (!o.activeInHierarchy()) return;
    // Components of one object are painted in their stored order, so a later one lands on top of
    // an earlier one.
    for (const auto& c : o.components()) {
      if (!c->enabled) continue;
      const Component* comp = c.get();
      if (const auto* img = dynamic_cast<const Image*>(comp)) {
        walk.Image(*img);
      } else if (const auto* txt = dynamic_cast<const Text*>(comp)) {
        walk.Text(*txt);
      } else if (const auto* s = dynamic_cast<const Slider*>(comp)) {
        walk.Slider(*s);
      } else if (const auto* f = dynamic_cast<const InputField*>(comp)) {
        walk.Field(*f, o);
      }
    }
  });
}

std::array<SliderPicture, 3> SliderParts(const Slider& s, const Camera& cam, float screenW, float screenH,
                                         const ScenePainter& units) {
  const Rect r = s.WorldRect();
  // Starting sizes in world units, which hold unless SpriteUnits replaces them through its
  // reference parameters.
  float trackW = r.w;
  float trackH = r.h * 0.5f;
  float handleW = r.h;
  float handleH = r.h;
  units.SpriteUnits("SliderTrackSprite", trackW, trackH);
  units.SpriteUnits("SliderHandleSprite", handleW, handleH);
  // One factor fits the track to the slider's width and scales the handle with it: a track 8 × 1
  // on a slider 4 wide gives k = 0.5, so it is drawn 0.5 high.
  const float k = trackW > 0.0f ? r.w / trackW : 1.0f;
  const float span = s.maxValue - s.minValue;
  // An empty or reversed range counts as 0, which also avoids dividing by zero; a value of 2.5 in
  // 0..10 gives 0.25.
  const float share = span > 0.0f ? std::clamp((s.value() - s.minValue) / span, 0.0f, 1.0f) : 0.0f;
  const PixelRect bar = ToScreen(cam, Rect{r.cx, r.cy, r.w, std::min(r.h, trackH * k)}, screenW, screenH);
  // The handle is centred on the end of the fill, so at either extreme half of it reaches past the
  // track.
  const Rect handle{r.cx - r.w * 0.5f + r.w * share, r.cy, handleW * k, handleH * k};
  return {{{"SliderTrackSprite", bar, 1.0f},
           {"SliderFillSprite", bar, share},
           {"SliderHandleSprite", ToScreen(cam, handle, screenW, screenH), 1.0f}}};
}

PixelRect Snap(const PixelRect& r) {
  const float x0 = std::round(r.x);
  const float y0 = std::round(r.y);
  // The size comes from the rounded edges, not from rounding the width: x 0.4 and width 10.2 give
  // edges 0 and 11, and a neighbour starting at 10.6 also begins at 11.
  return {x0, y0, std::round(r.x + r.w) - x0, std::round(r.y + r.h) - y0};
}

SourceRect CentrePart(int w, int h, float cropW, float cropH) {
  SourceRect part{0, 0, w, h};
  if (cropW < 1.0f || cropH < 1.0f) {
    // At least one pixel is kept however small the crop, and max(w, 1) keeps the clamp's upper
    // bound from falling below its lower one.
    part.w = std::clamp(static_cast<int>(std::lround(static_cast<float>(w) * std::max(cropW, 0.0f))), 1, std::max(w, 1));
    part.h = std::clamp(static_cast<int>(std::lround(static_cast<float>(h) * std::max(cropH, 0.0f))), 1, std::max(h, 1));
    // Integer division leaves an odd spare pixel on the right, and likewise at the bottom: 5 wide
    // cropped to 2 starts at 1.
    part.x = (w - part.w) / 2;
    part.y = (h - part.h) / 2;
  }
  return part;
}

Resample ResampleFor(int w, int h, const SourceRect& part) {
  if (w <= 0 || h <= 0) return Resample::Keep;
  if (w < part.w && h < part.h) return Resample::Shrink;
  // Both sides must differ in the same direction, and enlarging needs more than one extra pixel,
  // so a size that Snap rounded up by one is left as it is.
  if (w > part.w + 1 && h > part.h + 1) return Resample::Enlarge;
  return Resample::Keep;
}

Placeholder PlaceholderFor(const PixelRect& dst, std::uint8_t alpha, float pixelsPerUnit) {
  Placeholder p;
  p.box = Snap(dst);
  // Multiplied before dividing, in int, so nothing overflows the byte: 255 gives 223.
  p.fillAlpha = static_cast<std::uint8_t>(alpha * 7 / 8);
  const float line = std::min(dst.h * 0.3f, 0.25f * pixelsPerUnit);
  // Lines under 6 pixels drop the caption altogether.
  p.captionLine = line >= 6.0f ? line : 0.0f;
  return p;
}

PixelPoint LabelOrigin(const PixelRect& box, int w, int h, Text::Align align) {
  // Centring is the starting point that Left and Right override; a centred label wider than its
  // box sticks out equally on both sides.
  float x = box.cx() - static_cast<float>(w) * 0.5f;
  if (align == Text::Align::Left) x = box.x;
  if (align == Text::Align::Right) x = box.x + box.w - static_cast<float>(w);
  const float y = box.cy() - static_cast<float>(h) * 0.5f;
  return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

std::string FieldText(const InputField& field) {
  std::string shown;
  if (field.password) {
    for (std::size_t i = Characters(field.text); i > 0; --i) shown += "\u2022";
  } else {
    shown = field.text;
  }
  // The caret is added after masking, so it is never turned into a dot.
  if (field.focused) shown += "|";
  return shown;
}

}  // namespace zoki::draw

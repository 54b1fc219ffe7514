#include "platform/browser/canvas_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/draw/label_layout.hpp"
#include "platform/log.hpp"

extern "C" {
// library_zoki.js
void zoki_sprite_define(int id, const char* name);
// 1 for a sprite of the manifest, with its size in world units and its decoded picture's pixels
// (0 × 0 when it could not be decoded); 0 for one the manifest does not know.
int zoki_sprite_units(int id, float* w, float* h, int* pixelsW, int* pixelsH);
void zoki_text_define(int id, const char* text);
void zoki_canvas_draw(const float* cmds, int count);
int zoki_canvas_shot(const char* path, int width, int height, const float* cmds, int count);
// 1 when the page holds the pixel font's atlas, with its size.
int zoki_font_atlas(int* width, int* height);
// The advance, in pixels, of `code` in the page's own face at a line `linePixels` high.
double zoki_text_advance(int code, int linePixels);
// A lettering's picture, w × h pixels, from `count` parts of 7 numbers: 0, atlas x, y, w, h,
// then where it goes (x, y), drawn `scale` times as large; or 1, a code point, its cell's width,
// 0, 0, where its cell goes (x, y), in the page's face at a line `cell` high.
void zoki_lettering_define(int id, int w, int h, int scale, int cell, const int* parts, int count);
void zoki_lettering_forget(int id);
}

namespace zoki::browser {

namespace {

using draw::ChannelByte;
using draw::PixelRect;

float Byte(float channel) { return static_cast<float>(ChannelByte(channel)); }

// A picture of unknown size is cropped as one of this many pixels.
constexpr int kUnknownPixels = 1024;
// Labels are named once; a scene that shows ever new texts (a counter) starts the table over.
constexpr std::size_t kMaxTexts = 4096;
// Letterings are kept while many are in use; beyond this many, those not drawn for a while go.
constexpr std::size_t kKeepLetterings = 256;
constexpr std::uint64_t kUnusedFrames = 120;  // about two seconds at 60 frames a second

constexpr const char* kFontMetrics = "/assets/font/zoki-font.tsv";

}  // namespace

std::map<std::string, CanvasRenderer::SpriteInfo, std::less<>> CanvasRenderer::sprites_;
std::map<std::string, int, std::less<>> CanvasRenderer::texts_;
std::map<CanvasRenderer::LetteringKey, CanvasRenderer::Lettering> CanvasRenderer::letterings_;
int CanvasRenderer::nextLettering_ = 1;
std::uint64_t CanvasRenderer::frame_ = 0;

// The renderer under the shared walk of the scene.
class CanvasRenderer::Painter final : public draw::ScenePainter {
 public:
  explicit Painter(CanvasRenderer& r) : r_(r) {}
  void Picture(const draw::PicturePart& part) override { r_.Picture(part); }
  void Rectangle(const draw::RectanglePart& p) override {
    if (!p.filled) return;
    const PixelRect f = draw::Snap(p.fill);
    r_.Put(DrawOp::Fill, {f.x, f.y, f.w, f.h, Byte(p.color.r), Byte(p.color.g), Byte(p.color.b), Byte(p.color.a)});
  }
  void Label(const draw::LabelPart& p) override { r_.Label(p.text, p.box, p.linePixels, p.align, p.color, p.angle); }
  void Field(const InputField& field, const PixelRect& spot) override {
    r_.fields_.push_back({spot, field.focused, field.password});
  }
  bool SpriteUnits(std::string_view name, float& w, float& h) const override {
    const SpriteInfo& info = r_.SpriteNamed(name);
    if (!info.known) return false;
    w = info.w;
    h = info.h;
    return true;
  }

 private:
  CanvasRenderer& r_;
};

const CanvasRenderer::SpriteInfo& CanvasRenderer::SpriteNamed(std::string_view name) {
  auto it = sprites_.find(name);
  if (it == sprites_.end()) {
    SpriteInfo info;
    info.id = static_cast<int>(sprites_.size()) + 1;
    const std::string owned(name);
    zoki_sprite_define(info.id, owned.c_str());
    info.known = zoki_sprite_units(info.id, &info.w, &info.h, &info.pixelsW, &info.pixelsH) != 0;
    if (!info.known) LogWarning("sprite " + owned + " has no picture (not in the sprite manifest); drawing a placeholder");
    it = sprites_.emplace(owned, info).first;
  }
  return it->second;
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

const font::PixelFont* CanvasRenderer::Font() {
  static std::optional<font::PixelFont> font;
  static bool tried = false;
  if (tried) return font ? &*font : nullptr;
  tried = true;
  std::ifstream in(kFontMetrics, std::ios::binary);
  const std::string metrics((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  int w = 0;
  int h = 0;
  if (metrics.empty()) {
    error = std::string("cannot read ") + kFontMetrics;
  } else if (std::optional<font::PixelFont> f = font::PixelFont::FromMetrics(metrics, error); f) {
    if (!zoki_font_atlas(&w, &h)) {
      error = "the page has no picture of its atlas";
    } else if (w != f->atlasWidth() || h != f->atlasHeight()) {
      error = "its atlas is not the one its metrics describe";
    } else {
      font = std::move(f);
    }
  }
  if (!font) LogWarning("no pixel font for the labels (" + error + "); they use the page's own font");
  return font ? &*font : nullptr;
}

const CanvasRenderer::Lettering* CanvasRenderer::LetteringOf(std::string_view text, int linePixels, Text::Align align) {
  const font::PixelFont* f = Font();
  if (!f) return nullptr;
  LetteringKey key{std::string(text), linePixels, static_cast<int>(align)};
  if (auto it = letterings_.find(key); it != letterings_.end()) {
    it->second.lastUsed = frame_;
    return it->second.id ? &it->second : nullptr;
  }
  // Laid out as the desktop's text painter lays it out; a character the font lacks comes from
  // the page's face.
  const draw::LaidLabel label = draw::LayOutLabel(*f, text, linePixels, align, [&](char32_t c) -> std::optional<int> {
    const long px = std::lround(zoki_text_advance(static_cast<int>(c), draw::LabelCell(*f, linePixels)));
    if (px > 0) return static_cast<int>(px);
    return std::nullopt;
  });
  const font::PixelFont::Laid& laid = label.laid;
  const int scale = label.scale;
  const int cell = label.cell;
  Lettering made;
  made.lastUsed = frame_;
  if (laid.width > 0 && laid.height > 0) {
    std::vector<int> parts;
    parts.reserve(laid.glyphs.size() * 7);
    for (const auto& p : laid.glyphs) {
      if (p.glyph) {
        const font::Glyph& g = *p.glyph;
        parts.insert(parts.end(), {0, g.x, g.y, g.width, g.height, p.x * scale, (p.y + g.top) * scale});
      } else {
        parts.insert(parts.end(), {1, static_cast<int>(p.code), p.advance * scale, 0, 0, p.x * scale, p.y * scale});
      }
    }
    made.id = nextLettering_++;
    made.w = laid.width * scale;
    made.h = laid.height * scale;
    zoki_lettering_define(made.id, made.w, made.h, scale, cell, parts.data(), static_cast<int>(parts.size() / 7));
  }
  const Lettering& kept = letterings_.emplace(std::move(key), made).first->second;
  return kept.id ? &kept : nullptr;
}

void CanvasRenderer::ForgetUnused() {
  if (letterings_.size() <= kKeepLetterings) return;
  for (auto it = letterings_.begin(); it != letterings_.end();) {
    if (frame_ - it->second.lastUsed > kUnusedFrames) {
      if (it->second.id) zoki_lettering_forget(it->second.id);
      it = letterings_.erase(it);
    } else {
      ++it;
    }
  }
}

void CanvasRenderer::Put(DrawOp op, std::initializer_list<float> args) {
  cmds_.push_back(static_cast<float>(op));
  cmds_.insert(cmds_.end(), args);
}

void CanvasRenderer::Build(const Scene& scene, float screenW, float screenH) {
  ++frame_;
  ForgetUnused();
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
  Painter painter(*this);
  draw::PaintScene(scene, *cam, screenW, screenH, painter);
}

void CanvasRenderer::Draw(const Scene& scene, float screenW, float screenH) {
  Build(scene, screenW, screenH);
  zoki_canvas_draw(cmds_.data(), static_cast<int>(cmds_.size()));
}

bool CanvasRenderer::Shot(const Scene& scene, int width, int height, const std::string& path) {
  Build(scene, static_cast<float>(width), static_cast<float>(height));
  return zoki_canvas_shot(path.c_str(), width, height, cmds_.data(), static_cast<int>(cmds_.size())) != 0;
}

void CanvasRenderer::Picture(const draw::PicturePart& p) {
  const std::uint8_t alpha = ChannelByte(p.color.a);
  if (alpha == 0 || p.rect.w <= 0.0f || p.rect.h <= 0.0f) return;
  const SpriteInfo& sprite = SpriteNamed(p.name);
  if (!sprite.known || sprite.pixelsW <= 0 || sprite.pixelsH <= 0) {
    const draw::FillCrop crop = draw::CropForFill(p.method, p.amount, kUnknownPixels, kUnknownPixels, p.rect);
    if (!crop.empty) Placeholder(p.name, crop.dst, alpha);
    return;
  }
  // The part of the picture that shows: its centre for a cropped backdrop, then what the fill
  // amount leaves of that, in the picture's own pixels.
  const draw::SourceRect part = draw::CentrePart(sprite.pixelsW, sprite.pixelsH, p.cropW, p.cropH);
  const draw::FillCrop crop = draw::CropForFill(p.method, p.amount, part.w, part.h, p.rect);
  if (crop.empty) return;
  const PixelRect d = p.angle == 0.0 ? draw::Snap(crop.dst) : crop.dst;
  const PixelRect size = draw::Snap(p.rect);
  const bool smooth = draw::ResampleFor(static_cast<int>(size.w), static_cast<int>(size.h), part) == draw::Resample::Shrink;
  Put(DrawOp::Picture,
      {static_cast<float>(sprite.id), d.x, d.y, d.w, d.h, static_cast<float>(part.x + crop.src.x),
       static_cast<float>(part.y + crop.src.y), static_cast<float>(crop.src.w), static_cast<float>(crop.src.h),
       Byte(p.color.r), Byte(p.color.g), Byte(p.color.b), static_cast<float>(alpha), static_cast<float>(p.angle),
       crop.pivotX, crop.pivotY, p.flipX ? 1.0f : 0.0f, p.flipY ? 1.0f : 0.0f, smooth ? 1.0f : 0.0f});
}

void CanvasRenderer::Placeholder(std::string_view name, const PixelRect& dst, std::uint8_t alpha) {
  const draw::Placeholder p = draw::PlaceholderFor(dst, alpha, ppu_);
  const Color fill = draw::kPlaceholderFill;
  const Color line = draw::kPlaceholderOutline;
  Put(DrawOp::Fill, {p.box.x, p.box.y, p.box.w, p.box.h, Byte(fill.r), Byte(fill.g), Byte(fill.b),
                     static_cast<float>(p.fillAlpha)});
  Put(DrawOp::Outline, {p.box.x, p.box.y, p.box.w, p.box.h, Byte(line.r), Byte(line.g), Byte(line.b),
                        static_cast<float>(alpha)});
  if (p.captionLine > 0.0f) {
    Label(name, dst, p.captionLine, Text::Align::Center, Color{1.0f, 1.0f, 1.0f, static_cast<float>(alpha) / 255.0f}, 0.0);
  }
}

void CanvasRenderer::Label(std::string_view text, const PixelRect& box, float linePixels, Text::Align align,
                           Color color, double angle) {
  const std::uint8_t alpha = ChannelByte(color.a);
  const int px = static_cast<int>(std::lround(linePixels));
  if (alpha == 0 || text.empty() || px <= 0) return;
  if (const Lettering* l = LetteringOf(text, px, align)) {
    const draw::PixelPoint at = draw::LabelOrigin(box, l->w, l->h, align);
    // Turned about the centre of its box, as the object turns.
    Put(DrawOp::Lettering, {static_cast<float>(l->id), static_cast<float>(at.x), static_cast<float>(at.y), Byte(color.r),
                            Byte(color.g), Byte(color.b), static_cast<float>(alpha), static_cast<float>(angle),
                            std::round(box.cx()), std::round(box.cy())});
    return;
  }
  Put(DrawOp::Label, {static_cast<float>(TextId(text)), box.x, box.y, box.w, box.h, static_cast<float>(px),
                      static_cast<float>(align), Byte(color.r), Byte(color.g), Byte(color.b),
                      static_cast<float>(alpha), static_cast<float>(angle)});
}

}  // namespace zoki::browser

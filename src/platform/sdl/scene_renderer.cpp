/*
 * Turns a scene into SDL draw calls and keeps the textures they need. Draw checks the pixel
 * density, calls Prepare when a preload is due, then Traverse sends the scene through
 * draw::PaintScene, whose Painter calls come back into DrawPicture, DrawRectangle and Label.
 * Measure takes the same walk with measuring_ set, so the callbacks fill drawn_ and stop short of
 * drawing. A Picture goes from untried, through pending when there is a task runner, to tried, and
 * may later turn stale; Adopt stores the outcome of a load.
 */
#include "platform/sdl/scene_renderer.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/log.hpp"

namespace zoki::sdl {

using draw::ChannelByte;
using draw::CropForFill;
using draw::FillCrop;
using draw::PixelRect;
using draw::ToScreen;

namespace {

SDL_Rect SdlRect(const PixelRect& r) {
  const PixelRect s = draw::Snap(r);
  return {static_cast<int>(s.x), static_cast<int>(s.y), static_cast<int>(s.w), static_cast<int>(s.h)};
}

void SetDrawColor(SDL_Renderer* r, std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha) {
  SDL_SetRenderDrawColor(r, red, green, blue, alpha);
}

}  // namespace

// The renderer under the shared walk of the scene.
class SceneRenderer::Painter final : public draw::ScenePainter {
 public:
  explicit Painter(SceneRenderer& r) : r_(r) {}
  void Picture(const draw::PicturePart& part) override { r_.DrawPicture(part); }
  void Rectangle(const draw::RectanglePart& part) override { r_.DrawRectangle(part); }
  void Label(const draw::LabelPart& p) override {
    r_.Label(p.owner, p.field ? Drawn::Kind::Field : Drawn::Kind::Label, p.text, p.box, p.linePixels, p.align,
             p.color, p.angle);
  }
  bool SpriteUnits(std::string_view name, float& w, float& h) const override {
    const auto* e = r_.library_->Find(name);
    if (!e) return false;
    w = e->widthUnits;
    h = e->heightUnits;
    return true;
  }

 private:
  SceneRenderer& r_;
};

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, const RendererConfig& config, TaskRunner* tasks)
    : renderer_(renderer),
      tasks_(tasks),
      library_(std::make_shared<const SpriteLibrary>(config.assetDir)),
      text_(renderer, config.assetDir, config.fontFile, tasks) {}

// The SDL_Renderer must still exist here, as it frees its textures when destroyed. Running decodes
// are not waited for: alive_ ends with this object, and their replies see that.
SceneRenderer::~SceneRenderer() { DestroyPictures(); }

void SceneRenderer::DestroyPictures() {
  for (auto& [name, pic] : pictures_) {
    if (pic.texture) SDL_DestroyTexture(pic.texture);
    pic.texture = nullptr;
    pic.tried = false;
  }
}

void SceneRenderer::FlushPictures() {
  // A failed picture is marked too and gets another try at the new density. An untried one needs
  // no mark, since Prepare asks for it anyway.
  for (auto& [name, pic] : pictures_) pic.stale = pic.tried;
  preload_ = true;
}

// Takes over `surface` and frees it; null means the load failed. The size doubles as history: 0 by
// 0 before the first outcome, -1 by -1 after a failure, so only a failure on the very first load
// is logged. The previous texture goes even when the new load fails.
void SceneRenderer::Adopt(Picture& pic, std::string_view name, SDL_Surface* surface, std::string error) {
  const bool firstTime = pic.w == 0 && pic.h == 0;
  pic.tried = true;
  pic.stale = false;
  if (pic.texture) SDL_DestroyTexture(pic.texture);  // the one loaded for another density
  pic.texture = nullptr;
  if (surface) {
    pic.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    pic.w = surface->w;
    pic.h = surface->h;
    pic.opaque = SpriteLibrary::IsOpaque(surface);
    SDL_FreeSurface(surface);
    if (pic.texture) {
      SDL_SetTextureBlendMode(pic.texture, SDL_BLENDMODE_BLEND);
      ++loads_;
      return;
    }
    error = std::string("cannot make a texture: ") + SDL_GetError();
  }
  // Remember the failure with a size, so that a reload after a resize does not log it again.
  if (firstTime) LogWarning("sprite " + std::string(name) + " has no picture (" + error + "); drawing a placeholder");
  pic.w = -1;
  pic.h = -1;
}

// bySprite_ and the decode replies keep pointers to these entries. That holds because std::map
// never moves its nodes and none is erased; a container that relocates its elements would leave
// them dangling.
SceneRenderer::Picture& SceneRenderer::Slot(std::string_view name) {
  auto it = pictures_.find(name);
  if (it == pictures_.end()) it = pictures_.emplace(std::string(name), Picture{}).first;
  return it->second;
}

// Loads on the calling thread, and only for an untried entry. A tried one comes back as it is,
// whatever size is asked for and even if stale; a pending one is left to its task, so its file is
// not decoded twice.
SceneRenderer::Picture& SceneRenderer::PictureNamed(std::string_view name, int w, int h, float cropW, float cropH) {
  Picture& pic = Slot(name);
  if (!pic.tried && !pic.pending) {
    std::string error;
    pic.cropW = cropW;
    pic.cropH = cropH;
    SDL_Surface* s = library_->Load(name, w, h, error, cropW, cropH);
    Adopt(pic, name, s, std::move(error));
  }
  return pic;
}

// Works in three passes: collect the pictures to load, release stale ones that are not shown, then
// load the collected ones, at once or as tasks. Nothing is loaded during the walk, because a later
// object may need the same picture larger.
void SceneRenderer::Prepare(const Scene& scene, float screenW, float screenH) {
  preload_ = false;
  if (!scene.mainCamera) return;
  screenW_ = screenW;
  screenH_ = screenH;
  ppu_ = scene.mainCamera->PixelsPerUnit(screenH);
  if (loadedPpu_ == 0.0f) loadedPpu_ = ppu_;
  // Every picture the coming frame shows and that is not loaded (or was loaded for another
  // density), once each, at the largest size it is drawn at: the first frame needs a score of
  // them, two of them screen-sized, and they decode side by side as tasks.
  struct Wanted {
    std::string name;
    Picture* pic;
    int w, h;
    float cropW, cropH;
  };
  std::vector<Wanted> wanted;
  auto want = [&](std::string_view name, const PixelRect& dst, float cropW = 1.0f, float cropH = 1.0f) {
    Picture& pic = Slot(name);
    // A changed crop is handled like a changed density: the picture counts as stale, and with a
    // task runner the old texture stays up until the new part is decoded.
    const bool recrop = pic.cropW != cropW || pic.cropH != cropH;
    if ((pic.tried && !pic.stale && !recrop) || pic.pending) return;
    if (recrop) pic.stale = pic.tried;
    const SDL_Rect r = SdlRect(dst);
    for (auto& w : wanted) {
      if (w.pic == &pic) {
        // Width and height grow separately: one picture drawn at 200x50 and at 120x80 is loaded
        // for 200x80.
        w.w = std::max(w.w, r.w);
        w.h = std::max(w.h, r.h);
        return;
      }
    }
    wanted.push_back({std::string(name), &pic, r.w, r.h, cropW, cropH});
  };
  const Camera& cam = *scene.mainCamera;
  const Painter units(*this);
  scene.ForEachInHierarchyOrder([&](GameObject& o) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components()) {
      if (!c->enabled) continue;
      if (const auto* img = dynamic_cast<const Image*>(c.get()); img && img->sprite && ChannelByte(img->color.a) > 0) {
        want(img->sprite->name, ToScreen(cam, img->WorldRect(), screenW_, screenH_), img->cropWidth, img->cropHeight);
      } else if (const auto* slider = dynamic_cast<const Slider*>(c.get())) {
        for (const draw::SliderPicture& part : draw::SliderParts(*slider, cam, screenW_, screenH_, units)) {
          want(part.name, part.rect);
        }
      }
    }
  });
  // Pictures of another density that are not shown now load again when they are.
  for (auto& [name, pic] : pictures_) {
    if (!pic.stale || pic.pending) continue;
    const bool shown = std::any_of(wanted.begin(), wanted.end(), [&pic](const Wanted& w) { return w.pic == &pic; });
    if (shown) continue;
    if (pic.texture) SDL_DestroyTexture(pic.texture);
    pic.texture = nullptr;
    // Clearing tried is what brings the reload: PictureNamed does not look at stale and would keep
    // handing out the old density.
    pic.tried = false;
    pic.stale = false;
  }
  for (Wanted& w : wanted) {
    // Recorded before the load, so that PictureOf finds the crop it asks for and does not drop the
    // picture to load it again.
    w.pic->cropW = w.cropW;
    w.pic->cropH = w.cropH;
    if (!tasks_) {
      std::string error;
      SDL_Surface* surface = library_->Load(w.name, w.w, w.h, error, w.cropW, w.cropH);
      Adopt(*w.pic, w.name, surface, std::move(error));
      continue;
    }
    struct Decoded {
      SDL_Surface* surface = nullptr;
      std::string error;
    };
    auto decoded = std::make_shared<Decoded>();
    // While pending is set, Prepare posts no second decode, PictureNamed does not load in its
    // place, and Blit leaves out the placeholder.
    w.pic->pending = true;
    ++pendingPictures_;
    // The task touches only what it captured by value or shares; making the texture is left to the
    // reply, since SDL's render calls belong on the renderer's thread.
    tasks_->Post([library = library_, decoded, name = w.name, width = w.w, height = w.h, cw = w.cropW, ch = w.cropH] {
                   decoded->surface = library->Load(name, width, height, decoded->error, cw, ch);
                 },
                 [this, alive = std::weak_ptr<bool>(alive_), decoded, pic = w.pic, name = w.name] {
                   // Must come first: once the renderer is gone, `this` and `pic` point to freed
                   // memory, and the surface has no other owner to free it.
                   if (alive.expired()) {
                     if (decoded->surface) SDL_FreeSurface(decoded->surface);
                     return;
                   }
                   pic->pending = false;
                   --pendingPictures_;
                   Adopt(*pic, name, decoded->surface, std::move(decoded->error));
                 });
  }
}

// Remembers the entry by sprite address, which saves the name lookup on later frames. Sprites with
// the same name share one entry.
SceneRenderer::Picture& SceneRenderer::PictureOf(const Sprite& sprite, int w, int h, float cropW, float cropH) {
  auto it = bySprite_.find(&sprite);
  if (it != bySprite_.end()) {
    Picture& pic = *it->second;
    if (pic.tried && !pic.pending && (pic.cropW != cropW || pic.cropH != cropH)) {
      // Another part of it is shown now (the screen changed shape): load that part.
      if (pic.texture) SDL_DestroyTexture(pic.texture);
      pic.texture = nullptr;
      // Makes PictureNamed below load the new part at once, without a task, so this frame can
      // already show it.
      pic.tried = false;
    }
    return pic.tried ? pic : PictureNamed(sprite.name, w, h, cropW, cropH);
  }
  Picture& pic = PictureNamed(sprite.name, w, h, cropW, cropH);
  bySprite_.emplace(&sprite, &pic);
  return pic;
}

void SceneRenderer::Draw(const Scene& scene, float screenW, float screenH) {
  screenW_ = screenW;
  screenH_ = screenH;
  const Camera* cam = scene.mainCamera;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  if (!cam) {
    SetDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    return;
  }
  ppu_ = cam->PixelsPerUnit(screenH);
  // Pictures are kept at the density they were loaded at: a bigger screen reloads them sharper,
  // a much smaller one reloads them smaller.
  if (loadedPpu_ == 0.0f) {
    loadedPpu_ = ppu_;
  } else if (ppu_ > loadedPpu_ * 1.02f || ppu_ < loadedPpu_ * 0.7f) {
    // With pictures loaded at 100 pixels per unit, 101 or 75 keeps them, while 103 or 69 marks
    // them for reloading. The flush also sets preload_, so the Prepare below runs in this same
    // frame.
    FlushPictures();
    loadedPpu_ = ppu_;
  }
  if (preload_) Prepare(scene, screenW, screenH);
  const Color bg = cam->background;
  SetDrawColor(renderer_, ChannelByte(bg.r), ChannelByte(bg.g), ChannelByte(bg.b), 255);
  SDL_RenderClear(renderer_);
  // Rectangles and placeholders are filled with their own alpha, which takes effect only in this
  // mode; textures carry their own.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

  Traverse(scene, *cam);
  text_.EndFrame();
}

void SceneRenderer::Traverse(const Scene& scene, const Camera& cam) {
  drawn_.clear();
  Painter painter(*this);
  draw::PaintScene(scene, cam, screenW_, screenH_, painter);
}

void SceneRenderer::Measure(const Scene& scene, float screenW, float screenH) {
  drawn_.clear();
  if (!scene.mainCamera) return;
  screenW_ = screenW;
  screenH_ = screenH;
  ppu_ = scene.mainCamera->PixelsPerUnit(screenH);
  measuring_ = true;
  Traverse(scene, *scene.mainCamera);
  measuring_ = false;
}

void SceneRenderer::DrawPicture(const draw::PicturePart& p) {
  drawn_.push_back({p.owner, p.sliderPart ? Drawn::Kind::Slider : Drawn::Kind::Picture, p.shown});
  if (measuring_) return;
  // The decode size comes from the whole rectangle. The fill is cut out later in Blit, so a bar
  // that grows needs no new load.
  const SDL_Rect size = SdlRect(p.rect);
  Picture& pic = p.sprite ? PictureOf(*p.sprite, size.w, size.h, p.cropW, p.cropH) : PictureNamed(p.name, size.w, size.h);
  Blit(pic, p.name, p.rect, p.color, p.angle, p.method, p.amount, p.flipX, p.flipY);
}

void SceneRenderer::DrawRectangle(const draw::RectanglePart& p) {
  drawn_.push_back({p.owner, Drawn::Kind::Picture, p.shown});
  if (measuring_ || !p.filled) return;
  SetDrawColor(renderer_, ChannelByte(p.color.r), ChannelByte(p.color.g), ChannelByte(p.color.b), ChannelByte(p.color.a));
  const SDL_Rect r = SdlRect(p.fill);
  SDL_RenderFillRect(renderer_, &r);
}

void SceneRenderer::Blit(Picture& pic, std::string_view name, const PixelRect& dst, Color color, double angle,
                         Image::FillMethod method, float fill, bool flipX, bool flipY) {
  const std::uint8_t alpha = ChannelByte(color.a);
  if (alpha == 0 || dst.w <= 0.0f || dst.h <= 0.0f) return;
  const bool have = pic.texture != nullptr;
  const FillCrop crop = CropForFill(method, fill, have ? pic.w : 1024, have ? pic.h : 1024, dst);
  if (crop.empty) return;
  if (!have) {
    if (!pic.pending) Placeholder(name, crop.dst, alpha);  // one still decoding shows a frame later
    return;
  }
  // Tint, alpha and blend mode stay on the texture after a copy, and several objects may share it,
  // so they are set afresh each time.
  SDL_SetTextureColorMod(pic.texture, ChannelByte(color.r), ChannelByte(color.g), ChannelByte(color.b));
  SDL_SetTextureAlphaMod(pic.texture, alpha);
  // An opaque picture at full alpha covers what is under it: copying beats blending.
  SDL_SetTextureBlendMode(pic.texture, pic.opaque && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  const SDL_Rect src{crop.src.x, crop.src.y, crop.src.w, crop.src.h};
  const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
  if (angle == 0.0 && flip == 0) {
    SDL_Rect d = SdlRect(crop.dst);
    // A pixel more or less from rounding the position is not worth a scaled copy.
    if (std::abs(d.w - src.w) <= 1 && std::abs(d.h - src.h) <= 1) {
      // A 120-pixel source with a 121-pixel target is copied at 120; a 122-pixel target is left to
      // be scaled.
      d.w = src.w;
      d.h = src.h;
    }
    SDL_RenderCopy(renderer_, pic.texture, &src, &d);
    return;
  }
  // Flipped or turned pictures keep the unrounded rectangle. SDL measures the pivot from the
  // corner of `d`, not from the screen's.
  const SDL_FRect d{crop.dst.x, crop.dst.y, crop.dst.w, crop.dst.h};
  const SDL_FPoint pivot{crop.pivotX, crop.pivotY};
  SDL_RenderCopyExF(renderer_, pic.texture, &src, &d, angle, &pivot, static_cast<SDL_RendererFlip>(flip));
}

void SceneRenderer::Placeholder(std::string_view name, const PixelRect& dst, std::uint8_t alpha) {
  const draw::Placeholder p = draw::PlaceholderFor(dst, alpha, ppu_);
  const SDL_Rect r = SdlRect(p.box);
  const Color fill = draw::kPlaceholderFill;
  const Color line = draw::kPlaceholderOutline;
  SetDrawColor(renderer_, ChannelByte(fill.r), ChannelByte(fill.g), ChannelByte(fill.b), p.fillAlpha);
  SDL_RenderFillRect(renderer_, &r);
  SetDrawColor(renderer_, ChannelByte(line.r), ChannelByte(line.g), ChannelByte(line.b), alpha);
  SDL_RenderDrawRect(renderer_, &r);
  if (p.captionLine > 0.0f) {
    measuring_ = true;  // the placeholder's caption is not part of the scene's geometry
    Label(nullptr, Drawn::Kind::Label, name, dst, p.captionLine, Text::Align::Center,
          Color{1.0f, 1.0f, 1.0f, static_cast<float>(alpha) / 255.0f}, 0.0);
    measuring_ = false;
  }
}

void SceneRenderer::Label(const GameObject* owner, Drawn::Kind kind, std::string_view text, const PixelRect& box,
                          float linePixels, Text::Align align, Color color, double angle) {
  const std::uint8_t alpha = ChannelByte(color.a);
  if (alpha == 0 || text.empty()) return;
  // Line heights are rounded to whole pixels, so 17.6 and 18.2 both ask for the text at 18.
  const TextPainter::Rendered* rt = text_.Get(text, static_cast<int>(std::lround(linePixels)), align);
  if (!rt) {
    if (owner) drawn_.push_back({owner, kind, box});
    if (!text_.hasFont() && !measuring_) {
      // No font: at least show where the label is.
      SetDrawColor(renderer_, ChannelByte(color.r), ChannelByte(color.g), ChannelByte(color.b), alpha);
      const SDL_Rect r = SdlRect(box);
      SDL_RenderDrawRect(renderer_, &r);
    }
    return;
  }
  const draw::PixelPoint at = draw::LabelOrigin(box, rt->w, rt->h, align);
  const SDL_Rect d{at.x, at.y, rt->w, rt->h};
  if (owner) {
    // Records the ink, not the texture: a texture placed at x 100 with inkX 3 and inkW 40 gives x
    // 103 and width 40. The angle is not applied, so a turned label is recorded as if upright.
    drawn_.push_back({owner, kind,
                      PixelRect{static_cast<float>(d.x + rt->inkX), static_cast<float>(d.y + rt->inkY),
                                static_cast<float>(rt->inkW), static_cast<float>(rt->inkH)}});
  }
  if (measuring_) return;
  SDL_SetTextureColorMod(rt->texture, ChannelByte(color.r), ChannelByte(color.g), ChannelByte(color.b));
  SDL_SetTextureAlphaMod(rt->texture, alpha);
  if (angle == 0.0) {
    SDL_RenderCopy(renderer_, rt->texture, nullptr, &d);
  } else {
    // Turned about the centre of its box, as the object turns.
    const SDL_Point pivot{static_cast<int>(std::lround(box.cx())) - d.x, static_cast<int>(std::lround(box.cy())) - d.y};
    // The pivot is relative to the texture's corner: a box centred on x 200 with the texture
    // starting at 150 turns about 50.
    SDL_RenderCopyEx(renderer_, rt->texture, nullptr, &d, angle, &pivot, SDL_FLIP_NONE);
  }
}

}  // namespace zoki::sdl

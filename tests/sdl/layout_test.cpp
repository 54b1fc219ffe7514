// The layout of every screen at the sizes players use (and 21:9), checked from the rectangles the
// renderer places (its own geometry, not pixels): a picture fills the whole screen behind it, on
// one screen no two texts or buttons overlap unless
// one belongs to the other (a label on its button), everything lies on the screen, and what a
// panel holds stays in its title band or inside its inner frame. A screen is what is drawn after
// the last picture that covers the whole screen (the backdrop, the title, a panel's veil).
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless.hpp"
#include "platform/log.hpp"
#include "platform/sdl/scene_renderer.hpp"
#include "scenes/scene_builder.hpp"
#include "ui/camera_aspect.hpp"

namespace zoki {
namespace {

using draw::PixelRect;
using sdl::SceneRenderer;
using Drawn = SceneRenderer::Drawn;

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{1024, 768}, {1280, 720}, {1920, 1080}, {2340, 1080}, {2520, 1080}, {390, 844}, {720, 1280}};

// How to reach each screen from the one before, in order.
struct Screen {
  const char* name;
  const char* script;
};
constexpr Screen kScreens[] = {
    {"title", "frame 0.0166667 30\n"},
    {"settings", "click SettingButton\nframe 0.0166667 1\n"},
    {"credits", "click SettingCloseButton\nframe 0.0166667 1\nclick CreditButton\nframe 0.0166667 1\n"},
    {"start", "click CreditCloseButton\nframe 0.0166667 1\ncall TitleClick\nframe 0.0166667 120\n"
              "click AdMenuButton\nframe 0.0166667 1\n"},
    {"ask", "click EasyImage\nframe 0.0166667 1\n"},
    {"run", "click AskNoButton\nframe 0.0166667 1\ndraw 3 21\ncall StartFunction\nframe 0.0166667 150\n"},
    {"result", "frame 0.0166667 400\n"},
    {"advert", "call InterstitialAdTest.InterstitialShow\nframe 0.0166667 3\n"},
};

bool Overlap(const PixelRect& a, const PixelRect& b) {
  // Half a pixel of rounding either way is not an overlap.
  return a.x + 0.5f < b.x + b.w && b.x + 0.5f < a.x + a.w && a.y + 0.5f < b.y + b.h && b.y + 0.5f < a.y + a.h;
}

bool Inside(const PixelRect& in, const PixelRect& out) {
  return in.x >= out.x - 1.0f && in.y >= out.y - 1.0f && in.x + in.w <= out.x + out.w + 1.0f &&
         in.y + in.h <= out.y + out.h + 1.0f;
}

bool Covers(const PixelRect& r, float w, float h) { return r.x <= 0.5f && r.y <= 0.5f && r.x + r.w >= w - 0.5f && r.y + r.h >= h - 0.5f; }

bool IsAncestor(const GameObject* a, const GameObject* b) {
  for (const GameObject* p = b; p; p = p->parent()) {
    if (p == a) return true;
  }
  return false;
}

// Texts and buttons: labels, pictures of pressable objects (buttons, the arrows), the slider and
// the test banner.
bool Counts(const Drawn& d) {
  if (!d.object) return false;
  if (d.kind != Drawn::Kind::Picture) return true;
  return d.object->GetComponent<Button>() || d.object->GetComponent<Collider2D>() || d.object->name() == "AdBanner";
}

// The panel frame that holds `o`, with its title band and inner inset as the pictures draw them.
struct Frame {
  const GameObject* object = nullptr;
  float band = 0.0f, inset = 0.0f, w = 1.0f, h = 1.0f;  // world units
};
Frame FrameOf(const GameObject* o) {
  for (const GameObject* p = o; p; p = p->parent()) {
    for (const GameObject* c : p->children()) {
      if (c->name().size() > 5 && c->name().ends_with("Frame") && c != o) {
        return {c, layout::kPanelBand, layout::kPanelInset, layout::kPanelW, layout::kPanelH};
      }
      if (c->name() == "ResultPanelImage" && c != o) {
        return {c, layout::kResultBand, layout::kPanelInset, layout::kResultPanelW, layout::kResultPanelH};
      }
    }
  }
  return {};
}

std::vector<std::string> Check(const std::vector<Drawn>& all, float w, float h) {
  std::vector<std::string> problems;
  std::size_t from = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].kind == Drawn::Kind::Picture && Covers(all[i].rect, w, h)) from = i + 1;
  }
  // Something fills the whole screen behind each screen: the backdrop, from 4:3 to 21:9 and upright.
  if (from == 0) problems.push_back("no backdrop covers the whole screen");
  std::vector<const Drawn*> items;
  for (std::size_t i = from; i < all.size(); ++i) {
    if (Counts(all[i])) items.push_back(&all[i]);
  }
  const PixelRect screen{0.0f, 0.0f, w, h};
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Drawn& a = *items[i];
    if (!Inside(a.rect, screen)) problems.push_back(a.object->name() + " is not all on the screen");
    for (std::size_t j = i + 1; j < items.size(); ++j) {
      const Drawn& b = *items[j];
      if (IsAncestor(a.object, b.object) || IsAncestor(b.object, a.object)) continue;
      if (Overlap(a.rect, b.rect)) problems.push_back(a.object->name() + " overlaps " + b.object->name());
    }
    // What a panel holds stays in its band or inside its inner frame, off the frame's lines.
    const Frame f = FrameOf(a.object);
    if (!f.object) continue;
    const Drawn* frame = nullptr;
    for (const Drawn& d : all) {
      if (d.object == f.object) frame = &d;
    }
    if (!frame) continue;
    const PixelRect& r = frame->rect;
    const float ux = r.w / f.w;
    const float uy = r.h / f.h;
    const float border = layout::kPanelBorder;
    const PixelRect band{r.x + f.inset * ux, r.y + border * uy, r.w - 2.0f * f.inset * ux, (f.band - border) * uy};
    const PixelRect inner{r.x + f.inset * ux, r.y + f.band * uy, r.w - 2.0f * f.inset * ux,
                          r.h - (f.band + f.inset) * uy};
    // The close button sits in the band's corner, over the frame.
    if (a.object->GetComponent<Button>() && a.object->name().ends_with("CloseButton")) continue;
    if (!Inside(a.rect, band) && !Inside(a.rect, inner)) {
      problems.push_back(a.object->name() + " crosses a line of " + f.object->name());
    }
  }
  return problems;
}

TEST(LayoutTest, NoScreenHasTextsOrButtonsOverEachOtherAtAnySize) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zoki-layout-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const LogSink previous = SetLogSink([](LogLevel, std::string_view) {});
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* software = SDL_CreateSoftwareRenderer(target);
  ASSERT_NE(software, nullptr);
  {
    SceneRenderer renderer(software, sdl::RendererConfig{ZOKI_TEST_ASSET_DIR, ""});
    for (const Size& size : kSizes) {
      for (int hand = 0; hand < 3; ++hand) {
        const std::string where = std::to_string(size.w) + "x" + std::to_string(size.h) + ", hand layout " +
                                  std::to_string(hand);
        RuntimeConfig config;
        config.dataDir = (dir / where).string();
        config.assetDir = ZOKI_TEST_ASSET_DIR;
        Runtime runtime(config);
        runtime.engine.screenWidth = static_cast<float>(size.w);
        runtime.engine.screenHeight = static_cast<float>(size.h);
        std::FILE* out = std::tmpfile();
        HeadlessDriver driver(runtime, out);
        ASSERT_TRUE(driver.RunLine("pref Control int " + std::to_string(hand), 1));
        for (const Screen& screen : kScreens) {
          std::istringstream script(screen.script);
          std::string line;
          int n = 0;
          while (std::getline(script, line)) ASSERT_TRUE(driver.RunLine(line, ++n)) << where << ": " << line;
          const Scene& scene = *runtime.engine.activeScene();
          renderer.Measure(scene, static_cast<float>(size.w), static_cast<float>(size.h));
          for (const std::string& p : Check(renderer.drawn(), static_cast<float>(size.w), static_cast<float>(size.h))) {
            ADD_FAILURE() << where << ", " << screen.name << ": " << p;
          }
          if (size.w > size.h) {
            // The camera fit of a landscape screen: 10 units high, widened on a narrower one.
            EXPECT_FLOAT_EQ(scene.mainCamera->orthographicSize,
                            5.0f * CameraAspectScale(static_cast<float>(size.w), static_cast<float>(size.h), 16.0f, 9.0f))
                << where;
          }
        }
        std::fclose(out);
      }
    }
  }
  SDL_DestroyRenderer(software);
  SDL_FreeSurface(target);
  SetLogSink(previous);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zoki

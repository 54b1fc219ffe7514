// The scene renderer, drawn offscreen into a small picture and read back pixel by pixel: colour
// and clamped alpha, fill cropping, the direction of rotation, drawing order, placeholders, the
// text cache, and the sprite manifest.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/engine.hpp"
#include "platform/log.hpp"
#include "platform/sdl/offscreen_shot.hpp"
#include "platform/sdl/sprite_library.hpp"
#include "platform/tasks.hpp"

namespace zoki::sdl {
namespace {

// Small scenes are built in code, drawn offscreen, and checked as the colour at a world position.
// SetUp writes plain-coloured pictures and a manifest to a folder of the test's own, and the
// renderer finds them there by sprite name. Load() has to come before Draw(), which renders the
// engine's active scene; between the two, a test changes objects through pointers its builder
// handed out. Log messages collect in log_, where the placeholder test counts them. The manifest
// test at the end needs no scene and parses text directly.
constexpr int kW = 160;  // 16 × 9 units at 10 pixels a unit
constexpr int kH = 90;

// The channels are int so that gtest prints a failed value as a number; it shows a Uint8 as a
// character.
struct Rgb {
  int r, g, b;
};

class SceneRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so two tests of this fixture never share a folder.
    dir_ = std::filesystem::temp_directory_path() /
           ("zoki-renderer-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // An earlier run that broke off may have left its files here.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "sprites");
    // Pictures at 20 pixels a unit, drawn at 10: the loader shrinks them.
    WritePng("red.png", 40, 40, [](int, int) { return Rgb{255, 0, 0}; });
    WritePng("halves.png", 80, 40, [](int x, int) { return x < 40 ? Rgb{255, 0, 0} : Rgb{0, 0, 255}; });
    WritePng("blue.png", 40, 40, [](int, int) { return Rgb{0, 0, 255}; });
    WritePng("green.png", 40, 40, [](int, int) { return Rgb{0, 255, 0}; });
    // The stream is a temporary, so the manifest is written out and closed at the end of this
    // statement, before the shot is made. Columns are name, file, width and height in units.
    // "Gone" names a file that is not written, for the placeholder test.
    std::ofstream(dir_ / "sprites" / "sprites.tsv") << "Red\tred.png\t2\t2\n"
                                                      "Halves\thalves.png\t4\t2\n"
                                                      "Gone\tnot-there.png\t2\t2\n"
                                                      "SliderTrackSprite\tblue.png\t8\t0.5\n"
                                                      "SliderFillSprite\tred.png\t8\t0.5\n"
                                                      "SliderHandleSprite\tgreen.png\t1\t1\n";
    shot_ = std::make_unique<OffscreenShot>(RendererConfig{dir_.string(), ""});
    // The sink holds this fixture's address, so TearDown has to put the previous one back before
    // the fixture goes.
    previous_ = SetLogSink([this](LogLevel, std::string_view m) { log_ += std::string(m) + "\n"; });
  }
  void TearDown() override {
    shot_.reset();
    SetLogSink(previous_);
    std::filesystem::remove_all(dir_);
  }

  void WritePng(const std::string& name, int w, int h, const std::function<Rgb(int, int)>& color) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Rgb c = color(x, y);
        // The pitch counts bytes and may include padding, so rows are stepped by pitch / 4 pixels,
        // not by w.
        auto* p = static_cast<Uint32*>(s->pixels) + y * (s->pitch / 4) + x;
        *p = SDL_MapRGBA(s->format, static_cast<Uint8>(c.r), static_cast<Uint8>(c.g), static_cast<Uint8>(c.b), 255);
      }
    }
    ASSERT_EQ(IMG_SavePNG(s, (dir_ / "sprites" / name).c_str()), 0);
    SDL_FreeSurface(s);
  }

  /// Loads a scene whose builder adds `build` under a camera showing 16 × 9 units.
  Scene& Load(std::function<void(Scene&)> build) {
    // The builder runs inside LoadSceneNow, so pointers that `build` sets through its captures are
    // ready when Load returns. A test may load repeatedly under the same name and takes its
    // pointers anew each time.
    engine_.RegisterScene("T", [build](Scene& scene) {
      GameObject& cam = scene.CreateObject("Camera");
      Camera& c = cam.AddComponent<Camera>();
      // Half the visible height: 9 units over 90 pixels gives the 10 pixels a unit that At()
      // counts with.
      c.orthographicSize = 4.5f;
      // Black, so a place where nothing was drawn reads as 0 in each channel.
      c.background = Color32(0, 0, 0, 255);
      scene.mainCamera = &c;
      build(scene);
    });
    EXPECT_TRUE(engine_.LoadSceneNow("T"));
    return *engine_.activeScene();
  }
  Image& Picture(Scene& scene, const char* sprite, float w, float h, Vec3 at = {}) {
    GameObject& o = scene.CreateObject(std::string("pic-") + sprite);
    o.SetLocalPosition(at);
    Image& img = o.AddComponent<Image>();
    img.sprite = engine_.sprites.Get(sprite, w, h);
    img.width = w;
    img.height = h;
    return img;
  }
  void Draw() {
    std::string error;
    ASSERT_TRUE(shot_->Render(*engine_.activeScene(), kW, kH, error)) << error;
  }
  /// The drawn pixel at world position (x, y).
  Rgb At(float x, float y) const {
    SDL_Surface* s = shot_->surface();
    // The origin is the middle of the picture, and y is flipped because rows count downwards: (-1,
    // 0.5) is column 80 - 10 = 70, row 45 - 5 = 40. Callers keep x from -8 to below 8 and y from
    // above -4.5 to 4.5, so that the index stays on the surface.
    const int px = static_cast<int>(static_cast<float>(kW) / 2 + x * 10.0f);
    const int py = static_cast<int>(static_cast<float>(kH) / 2 - y * 10.0f);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(static_cast<const Uint32*>(s->pixels)[py * (s->pitch / 4) + px], s->format, &r, &g, &b);
    return {r, g, b};
  }

  std::filesystem::path dir_;
  std::string log_;
  LogSink previous_;
  Engine engine_;
  std::unique_ptr<OffscreenShot> shot_;
};

TEST_F(SceneRendererTest, AlphaOutsideZeroToOneIsClampedWhenDrawnNotWhenStored) {
  // Without clamping, 2.2 × 255 = 561 would wrap to 49 in a byte, and -0.6 × 255 = -153 to 103.
  // Half alpha over black gives about 128, with some room for rounding.
  struct Case {
    float alpha;
    int minRed, maxRed;
  } cases[] = {{2.2f, 255, 255}, {1.0f, 255, 255}, {0.5f, 120, 136}, {-0.6f, 0, 0}, {0.0f, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    Image* img = nullptr;
    Load([&](Scene& s) { img = &Picture(s, "Red", 2, 2); });
    img->color = Color{1.0f, 1.0f, 1.0f, c.alpha};
    Draw();
    const Rgb p = At(0.0f, 0.0f);
    EXPECT_GE(p.r, c.minRed);
    EXPECT_LE(p.r, c.maxRed);
    EXPECT_EQ(p.g, 0);
    EXPECT_FLOAT_EQ(img->color.a, c.alpha);  // the stored colour is left as it was
  }
}

// Prepared as tasks, the pictures come in with the replies: until then a picture that is being
// decoded is left out (not drawn as a missing one), and afterwards the frame is the same as one
// drawn with every picture loaded at once.
TEST_F(SceneRendererTest, PicturesPreparedAsTasksDrawAsPicturesLoadedAtOnce) {
  Load([&](Scene& s) {
    Picture(s, "Red", 2, 2, {-3.0f, 0.0f, 0.0f});
    Picture(s, "Halves", 4, 2, {3.0f, 0.0f, 0.0f});
  });
  Draw();
  SDL_Surface* atOnce = SDL_DuplicateSurface(shot_->surface());
  ASSERT_NE(atOnce, nullptr);

  struct Case {
    const char* runner;
    std::unique_ptr<TaskRunner> tasks;
  };
  Case cases[2];
  cases[0] = {"inline", std::make_unique<InlineTaskRunner>()};
  cases[1] = {"two worker threads", std::make_unique<ThreadTaskRunner>(2)};
  for (Case& c : cases) {
    SCOPED_TRACE(c.runner);
    // The byte comparison below needs this surface to match the shot's in size, pixel format and
    // pitch.
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* software = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(software, nullptr);
    {
      // The inner block ends this renderer before SDL_DestroyRenderer, since its textures belong
      // to the SDL renderer.
      SceneRenderer renderer(software, RendererConfig{dir_.string(), ""}, c.tasks.get());
      renderer.Prepare(*engine_.activeScene(), kW, kH);
      // Holds for the inline runner too: a picture counts as prepared only once its reply has run.
      EXPECT_TRUE(renderer.Preparing());
      renderer.Draw(*engine_.activeScene(), kW, kH);
      // SDL may batch drawing commands; presenting carries them out, so the surface can be read.
      SDL_RenderPresent(software);
      Uint8 r = 0, g = 0, b = 0;
      // Column 80 - 30 = 50 in the middle row is world (-3, 0), the centre of the Red picture. A
      // grey placeholder there would show some red.
      SDL_GetRGB(static_cast<const Uint32*>(target->pixels)[(kH / 2) * (target->pitch / 4) + kW / 2 - 30], target->format, &r,
                 &g, &b);
      EXPECT_EQ(static_cast<int>(r), 0) << "a picture still being decoded is left out";
      // The limit turns a reply that never comes into a failure after some ten seconds instead of
      // a hang. Replies run on this thread, the one that made the SDL renderer.
      for (int turn = 0; turn < 10000 && renderer.Preparing(); ++turn) {
        c.tasks->RunReplies();
        if (renderer.Preparing()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_FALSE(renderer.Preparing());
      // Just the two sprites the scene uses are loaded, not the other lines of the manifest.
      EXPECT_EQ(renderer.texturesLoaded(), 2u);
      renderer.Draw(*engine_.activeScene(), kW, kH);
      SDL_RenderPresent(software);
      EXPECT_EQ(std::memcmp(target->pixels, atOnce->pixels, static_cast<std::size_t>(target->pitch) * kH), 0);
    }
    SDL_DestroyRenderer(software);
    SDL_FreeSurface(target);
  }
  SDL_FreeSurface(atOnce);
}

TEST_F(SceneRendererTest, ColourModulatesThePicture) {
  Image* img = nullptr;
  Load([&](Scene& s) { img = &Picture(s, "Red", 2, 2); });
  // Each channel is multiplied: 255 × 128 / 255 = 128, give or take rounding.
  img->color = Color32(128, 255, 255, 255);
  Draw();
  EXPECT_NEAR(At(0, 0).r, 128, 2);
}

TEST_F(SceneRendererTest, FillShowsOnlyItsShareFromTheLeftOrTheBottom) {
  Image* img = nullptr;
  Load([&](Scene& s) { img = &Picture(s, "Red", 4, 4); });  // covers x and y from -2 to 2
  // Half of 4 units from the left leaves x from -2 to 0, so -1 is red and 1 is background.
  img->fillAmount = 0.5f;
  Draw();
  EXPECT_EQ(At(-1.0f, 0.5f).r, 255);
  EXPECT_EQ(At(1.0f, 0.5f).r, 0);
  img->fillMethod = Image::FillMethod::Vertical;
  // A quarter of 4 units from the bottom leaves y from -2 to -1.
  img->fillAmount = 0.25f;
  Draw();
  EXPECT_EQ(At(0.5f, -1.5f).r, 255);
  EXPECT_EQ(At(0.5f, 0.5f).r, 0);
  // A share below zero must draw nothing, not a mirrored or full picture.
  img->fillAmount = -0.02f;  // the end of the title wipe
  Draw();
  EXPECT_EQ(At(0.0f, -1.5f).r, 0);
}

TEST_F(SceneRendererTest, PositiveRotationTurnsCounterClockwiseOnScreen) {
  Image* img = nullptr;
  Load([&](Scene& s) { img = &Picture(s, "Halves", 4, 2); });  // red left, blue right
  img->gameObject().SetLocalRotation({0.0f, 0.0f, 90.0f});
  Draw();
  // A quarter turn counter-clockwise takes the left half down and the right half up.
  EXPECT_EQ(At(0.0f, -1.5f).r, 255);
  EXPECT_EQ(At(0.0f, 1.5f).b, 255);
  // The 4 × 2 picture now covers x from -1 to 1 and y from -2 to 2, so x = -1.5 lies outside it.
  EXPECT_EQ(At(-1.5f, 0.0f).r + At(-1.5f, 0.0f).b, 0);  // nothing left where the unturned picture was
}

TEST_F(SceneRendererTest, LaterObjectsDrawOverEarlierOnesAndHiddenOnesNotAtAll) {
  Image* under = nullptr;
  Image* over = nullptr;
  Load([&](Scene& s) {
    under = &Picture(s, "Halves", 4, 2);
    // Covers x from 0 to 2, exactly the blue half, so the same pixel tells whether this picture
    // was drawn. Creation order decides which one is on top.
    over = &Picture(s, "Red", 2, 2, {1.0f, 0.0f, 0.0f});
  });
  Draw();
  EXPECT_EQ(At(1.0f, 0.0f).r, 255);  // red over the blue half
  over->gameObject().SetActive(false);
  Draw();
  EXPECT_EQ(At(1.0f, 0.0f).b, 255);
  over->gameObject().SetActive(true);
  // The second way to hide it: the object stays active and just its Image is switched off.
  over->enabled = false;
  Draw();
  EXPECT_EQ(At(1.0f, 0.0f).b, 255);
}

TEST_F(SceneRendererTest, SliderShowsTrackFillUpToItsValueAndHandle) {
  Slider* slider = nullptr;
  Load([&](Scene& s) {
    slider = &s.CreateObject("Volume").AddComponent<Slider>();
    slider->trackWidth = 8.0f;
    slider->trackHeight = 1.0f;
  });
  // The track runs from x = -4 to 4, so a quarter puts the end of the fill and the handle's centre
  // at -4 + 0.25 × 8 = -2.
  slider->SetValueWithoutNotify(0.25f);
  Draw();
  EXPECT_EQ(At(-3.5f, 0.0f).r, 255);   // filled from the left
  EXPECT_EQ(At(2.0f, 0.0f).b, 255);    // the track beyond the value
  EXPECT_EQ(At(-2.0f, 0.4f).g, 255);   // the handle at a quarter, taller than the track
  // 0.4 lies within the slider's trackHeight (0.5 either way) but outside the track picture, which
  // is 0.5 units high and so reaches 0.25.
  EXPECT_EQ(At(3.0f, 0.4f).b, 0);      // the track keeps its picture's height
  slider->SetValueWithoutNotify(1.0f);
  Draw();
  EXPECT_EQ(At(2.0f, 0.0f).r, 255);
}

TEST_F(SceneRendererTest, ASpriteWithoutAPictureIsAGreyBoxLoggedOnce) {
  Load([&](Scene& s) {
    Picture(s, "Gone", 4, 4, {-3.0f, 0.0f, 0.0f});
    Picture(s, "NotInTheManifest", 4, 4, {3.0f, 0.0f, 0.0f});
  });
  Draw();
  // The second frame meets the same missing pictures again and must not log them again.
  Draw();
  // Both points lie 1.5 units left of and above the centre of their box. Red above 60 tells the
  // box from the black background.
  for (float x : {-4.5f, 1.5f}) {
    const Rgb p = At(x, 1.5f);
    SCOPED_TRACE(x);
    EXPECT_GT(p.r, 60);
    EXPECT_NEAR(p.r, p.g, 10);  // grey
    EXPECT_NEAR(p.g, p.b, 12);
  }
  auto count = [&](const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = log_.find(needle); at != std::string::npos; at = log_.find(needle, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("sprite Gone has no picture"), 1u) << log_;
  EXPECT_EQ(count("sprite NotInTheManifest has no picture"), 1u) << log_;
}

TEST_F(SceneRendererTest, SteadyLabelsAreRenderedOnceWhateverTheirAlpha) {
  Text* label = nullptr;
  Load([&](Scene& s) {
    GameObject& o = s.CreateObject("Label");
    label = &o.AddComponent<Text>();
    label->text = "HIGHSCORE\n120";
    label->fontSize = 1.0f;
    label->width = 8.0f;
    label->height = 3.0f;
  });
  Draw();
  const SceneRenderer& r = *shot_->renderer();
  // No render after a draw with a label means no font was found, and the checks below would have
  // nothing to look at.
  if (r.text().renders() == 0) GTEST_SKIP() << "no font on this machine: " << log_;
  EXPECT_EQ(r.text().renders(), 1u);
  // Two lines, centred on the object: ink above and below the middle, none far outside the box.
  auto inkInRow = [&](float y) {
    // A step of 0.1 units is one pixel, so the scan passes over no column of the label's box.
    for (float x = -4.0f; x <= 4.0f; x += 0.1f) {
      if (At(x, y).r > 128) return true;
    }
    return false;
  };
  EXPECT_TRUE(inkInRow(0.5f));
  EXPECT_TRUE(inkInRow(-0.5f));
  // The box is 3 units high and reaches y = 1.5, so 2 is above it.
  EXPECT_FALSE(inkInRow(2.0f));
  // Alpha must be applied when the cached picture is drawn; if it were part of what the cache
  // compares, each blink would render the text again.
  for (float alpha : {1.4f, 0.3f, -0.6f, 2.2f}) {  // a blinking label
    label->color.a = alpha;
    Draw();
  }
  EXPECT_EQ(r.text().renders(), 1u);
  // One changed character of the same length must be enough to render again.
  label->text = "HIGHSCORE\n121";
  Draw();
  EXPECT_EQ(r.text().renders(), 2u);
}

TEST(SpriteManifestTest, KeepsWellFormedLinesAndCountsTheRest) {
  int bad = 0;
  const auto entries = SpriteLibrary::Parse(
      "# name file w h\n"
      "TitleSprite\tTitleSprite.png\t16\t9\r\n"
      "GridSprite[1]\tGridSprite_1.png\t8\t5\n"
      "\n"
      "Short\tshort.png\t1\n"
      "NotANumber\tx.png\twide\t1\n"
      "Negative\tx.png\t-1\t1\n"
      "TooMany\tx.png\t1\t1\textra\n",
      "/a/sprites", bad);
  // The four are the line with too few columns, the width that is no number, the negative width
  // and the line with a column too many. The # line and the empty line are skipped without
  // counting.
  EXPECT_EQ(bad, 4);
  ASSERT_EQ(entries.size(), 2u);
  const auto& title = entries.at("TitleSprite");
  // The folder is put before the file name, and the carriage return that ends this line does not
  // spoil its last number.
  EXPECT_EQ(title.file, "/a/sprites/TitleSprite.png");
  EXPECT_FLOAT_EQ(title.widthUnits, 16.0f);
  EXPECT_FLOAT_EQ(title.heightUnits, 9.0f);
  EXPECT_EQ(entries.count("GridSprite[1]"), 1u);
}

}  // namespace
}  // namespace zoki::sdl

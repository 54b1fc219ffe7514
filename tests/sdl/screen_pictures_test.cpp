// The score post's screenshot on the desktop binding: the window's read-back, the offscreen
// drawing of headless runs, and the JPEG encoder, with the channels where they belong.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <memory>

#include "platform/sdl/desktop_window.hpp"
#include "platform/sdl/screen_pictures.hpp"
#include "platform/sdl/sdl_system.hpp"

namespace zoki::sdl {
namespace {

// Checks the making of a picture::Picture in two ways and its coding as JPEG, mostly by sampling
// single pixels. A window is cleared to a known colour and read back, a scene holding a camera and
// nothing else is drawn without a window, and a two-colour picture goes through the encoder and is
// decoded again with SDL_image. The colours differ in red and blue, so swapped channels would
// show. The read-back and the scene must match exactly; the JPEG check leaves a margin because the
// coding loses detail.
struct Rgb {
  int r, g, b;
};

// Rows are taken as packed with no padding, four bytes a pixel: pixel (3, 3) of a picture 96 wide
// begins at byte (3 * 96 + 3) * 4 = 1164. x and y must lie inside the picture, as nothing is
// checked here.
Rgb PixelAt(const picture::Picture& p, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4;
  return {p.rgba[at], p.rgba[at + 1], p.rgba[at + 2]};
}

TEST(ScreenPictures, TheWindowsPictureIsReadBackAtItsSizeWithItsColours) {
  SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
  {
    // The block destroys the capture, the window and the system in that order, before the driver
    // variable is unset.
    SdlSystem system({.video = true, .audio = false});
    if (!system.ok()) GTEST_SKIP() << "no offscreen video driver: " << system.error();
    std::string error;
    auto window = DesktopWindow::Open({"zoki test", 160, 90}, error);
    if (!window) GTEST_SKIP() << error;
    SDL_SetRenderDrawColor(window->renderer(), 200, 40, 10, 255);
    SDL_RenderClear(window->renderer());
    RendererCapture capture(window->renderer());
    picture::Picture shot;
    ASSERT_TRUE(capture.Capture(shot, error)) << error;
    EXPECT_EQ(shot.width, window->width());
    EXPECT_EQ(shot.height, window->height());
    const Rgb p = PixelAt(shot, shot.width / 2, shot.height / 2);
    EXPECT_EQ(p.r, 200);
    EXPECT_EQ(p.g, 40);
    EXPECT_EQ(p.b, 10);
  }
  unsetenv("SDL_VIDEODRIVER");
}

TEST(ScreenPictures, HeadlessTheSceneIsDrawnAtTheScreenSizeAndWithoutOneThereIsNoPicture) {
  Engine engine;
  engine.screenWidth = 96;
  engine.screenHeight = 54;
  OffscreenCapture capture(engine, RendererConfig{ZOKI_TEST_ASSET_DIR, ""});
  picture::Picture shot;
  std::string error;
  // No scene is loaded yet, so the capture must report failure and give the reason.
  EXPECT_FALSE(capture.Capture(shot, error));
  EXPECT_EQ(error, "no scene to capture");
  engine.RegisterScene("Box", [](Scene& scene) {
    GameObject& camObj = scene.CreateObject("Camera");
    Camera& cam = camObj.AddComponent<Camera>();
    cam.background = Color32(10, 20, 30, 255);
    scene.mainCamera = &cam;
  });
  ASSERT_TRUE(engine.LoadSceneNow("Box"));
  ASSERT_TRUE(capture.Capture(shot, error)) << error;
  EXPECT_EQ(shot.width, 96);
  EXPECT_EQ(shot.height, 54);
  const Rgb p = PixelAt(shot, 3, 3);
  EXPECT_EQ(p.r, 10);
  EXPECT_EQ(p.g, 20);
  EXPECT_EQ(p.b, 30);
}

TEST(ScreenPictures, TheJpegDecodesToThePicturesSizeAndColours) {
  picture::Picture p;
  p.width = 64;
  p.height = 32;
  p.rgba.resize(64 * 32 * 4);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * 64 + x) * 4;
      const bool left = x < 32;
      p.rgba[at] = left ? 230 : 0;       // red on the left
      p.rgba[at + 1] = 0;
      p.rgba[at + 2] = left ? 0 : 230;   // blue on the right
      p.rgba[at + 3] = 255;
    }
  }
  SdlJpegEncoder encoder;
  std::string jpeg;
  std::string error;
  ASSERT_TRUE(encoder.Encode(p, 75, jpeg, error)) << error;
  ASSERT_GT(jpeg.size(), 4u);
  EXPECT_EQ(jpeg.substr(0, 3), "\xFF\xD8\xFF");
  SDL_Surface* raw = IMG_LoadTyped_RW(SDL_RWFromConstMem(jpeg.data(), static_cast<int>(jpeg.size())), 1, "JPG");
  ASSERT_NE(raw, nullptr) << IMG_GetError();
  // The decoder chooses its own pixel format; RGBA32 puts red at byte 0 and blue at byte 2 on
  // either byte order, which the checks below index by.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 64);
  EXPECT_EQ(s->h, 32);
  const auto* px = static_cast<const Uint8*>(s->pixels);
  // pitch counts bytes, so it is added before the four bytes a pixel. Columns 8 and 56 lie 24
  // pixels from the edge at column 32, where JPEG may blend red into blue.
  const Uint8* left = px + 16 * s->pitch + 8 * 4;
  const Uint8* right = px + 16 * s->pitch + 56 * 4;
  EXPECT_GT(left[0], 180);
  EXPECT_LT(left[2], 60);
  EXPECT_LT(right[0], 60);
  EXPECT_GT(right[2], 180);
  SDL_FreeSurface(s);

  picture::Picture broken = p;
  // The size still says 64 by 32, which needs 8192 bytes, so ten bytes must be refused before
  // pixels are read past the end.
  broken.rgba.resize(10);
  EXPECT_FALSE(encoder.Encode(broken, 75, jpeg, error));
  EXPECT_FALSE(encoder.Encode(picture::Picture{}, 75, jpeg, error));
}

}  // namespace
}  // namespace zoki::sdl

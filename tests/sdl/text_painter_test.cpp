// Labels in the game's pixel font, with the TTF face (or the missing-glyph box) for what it lacks.
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/font/pixel_font.hpp"
#include "platform/log.hpp"
#include "platform/sdl/text_painter.hpp"

namespace zoki::sdl {
namespace {

// Compares the labels TextPainter makes with the layout that font::PixelFont gives for the same
// text. The fixture draws with a software renderer on a small memory surface, so no window is
// needed, and it reads the font's metrics itself, apart from the painter. Expected sizes are the
// layout's units times a whole scale. TearDown destroys the renderer before the surface it draws
// on.
class TextPainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target_ = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = SDL_CreateSoftwareRenderer(target_);
    ASSERT_NE(renderer_, nullptr);
    std::ifstream in(std::string(ZOKI_TEST_ASSET_DIR) + "/font/zoki-font.tsv");
    std::stringstream s;
    s << in.rdbuf();
    std::string error;
    font_ = font::PixelFont::FromMetrics(s.str(), error);
    ASSERT_TRUE(font_) << error;
  }
  void TearDown() override {
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(target_);
  }
  SDL_Surface* target_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::optional<font::PixelFont> font_;  // the built font, as the painter reads it
};

TEST_F(TextPainterTest, ALabelIsItsLayoutInWholeScreenPixels) {
  const LogSink previous = SetLogSink([](LogLevel, std::string_view) {});
  TextPainter painter(renderer_, ZOKI_TEST_ASSET_DIR, "");
  ASSERT_TRUE(painter.hasPixelFont());
  const struct {
    const char* text;
    int linePixels;
  } cases[] = {{"HIGHSCORE\n121", 36}, {"ログインに成功", 24}, {"TEST AD 320\u00d750", 13}};
  for (const auto& c : cases) {
    const TextPainter::Rendered* r = painter.Get(c.text, c.linePixels, Text::Align::Center);
    ASSERT_NE(r, nullptr) << c.text;
    // The scale is a whole number, so the products below are exact and need no rounding margin.
    const int s = font::PixelScale(static_cast<float>(c.linePixels), font_->lineHeight());
    const auto laid = font_->Layout(c.text, font::Align::Center);
    EXPECT_EQ(r->w, laid.width * s) << c.text;
    EXPECT_EQ(r->h, laid.height * s) << c.text;
    EXPECT_EQ(r->inkY, laid.ink.y * s) << c.text;
    EXPECT_EQ(r->inkH, laid.ink.h * s) << c.text;
  }
  SetLogSink(previous);
}

TEST_F(TextPainterTest, ACharacterTheFontLacksStillTakesItsPlaceInTheLine) {
  const LogSink previous = SetLogSink([](LogLevel, std::string_view) {});
  TextPainter painter(renderer_, ZOKI_TEST_ASSET_DIR, "");
  const TextPainter::Rendered* plain = painter.Get("ZOE", 24, Text::Align::Left);
  const TextPainter::Rendered* accented = painter.Get("ZO\u00cb", 24, Text::Align::Left);  // Ë: not ours
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(accented, nullptr);
  // The bound is the width of "ZO" alone at scale 2. A label that dropped the missing character
  // would be no wider than its first two letters, so a greater width shows that the third one took
  // up room.
  EXPECT_GT(accented->w, font_->Layout("ZO", font::Align::Left).width * 2);
  SetLogSink(previous);
}

}  // namespace
}  // namespace zoki::sdl

// A label in the pixel font as every renderer lays it out: the scale for the line height, and
// the advance of a character the font lacks taken from the renderer's own face.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/draw/label_layout.hpp"

namespace zoki::draw {
namespace {

// A four-pixel line: A two wide (advance 3) and the missing-glyph box (advance 4).
font::PixelFont Tiny() {
  font::Source s;
  std::string error;
  EXPECT_TRUE(font::ParseSource("height 4\nbaseline 3\nglyph A 1\n##\n##\n\nglyph U+FFFD 0\n###\n###\n###\n", s, error))
      << error;
  return font::PixelFont::FromAtlas(font::Pack(s));
}

TEST(LabelLayoutTest, ScaleCellAndTheFallbackFacesAdvance) {
  const font::PixelFont f = Tiny();
  const int boxAdvance = f.Find(0xFFFD)->advance;
  const int aAdvance = f.Find('A')->advance;
  EXPECT_EQ(LabelCell(f, 12), 12);
  EXPECT_EQ(LabelCell(f, 13), 12);  // whole screen pixels per art pixel
  const struct {
    std::optional<int> facePixels;  // the renderer's face's advance for the missing character
    int artPixels;                  // what it takes in the laid-out line
  } cases[] = {
      {7, 3},             // rounded up to whole art pixels at scale 3
      {6, 2},
      {0, 0},             // a mark that does not move the pen
      {std::nullopt, boxAdvance},  // the face lacks it too
  };
  for (const auto& c : cases) {
    const LaidLabel l = LayOutLabel(f, "A\xE2\x99\xAA", 12, Text::Align::Left, [&](char32_t code) {
      EXPECT_EQ(code, U'\u266A');
      return c.facePixels;
    });
    EXPECT_EQ(l.scale, 3);
    EXPECT_EQ(l.cell, 12);
    ASSERT_EQ(l.laid.glyphs.size(), 2u);
    EXPECT_EQ(l.laid.glyphs[1].glyph, nullptr);
    EXPECT_EQ(l.laid.glyphs[1].advance, c.artPixels) << (c.facePixels ? *c.facePixels : -1);
    EXPECT_EQ(l.laid.width, aAdvance + c.artPixels);
  }
  // Right-aligned lines end together.
  const LaidLabel r = LayOutLabel(f, "AA\nA", 4, Text::Align::Right, {});
  EXPECT_EQ(r.laid.glyphs.back().x, aAdvance);
}

}  // namespace
}  // namespace zoki::draw

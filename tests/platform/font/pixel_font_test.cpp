// The pixel font: its source format, the packed atlas and metrics, the layout of a text, and the
// shipped font's coverage of every text the game shows.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/font/pixel_font.hpp"

namespace zoki::font {
namespace {

// Two glyphs: A three wide on rows 1..2, and a one-wide bar with a set advance.
const char* kTiny =
    "height 4\n"
    "baseline 3\n"
    "# a comment\n"
    "glyph A 1\n"
    "#.#\n"
    "###\n"
    "\n"
    "glyph U+007C 0 3\n"
    "#\n"
    "#\n"
    "#\n"
    "#\n";

// Goes from source text through the packed atlas to a font, with no metrics text in between, so
// the layout tests do not depend on reading metrics.
PixelFont Tiny() {
  Source s;
  std::string error;
  EXPECT_TRUE(ParseSource(kTiny, s, error)) << error;
  return PixelFont::FromAtlas(Pack(s));
}

TEST(PixelFontTest, SourceMistakesNameTheirLine) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"height 4\nbaseline 3\nglyph A 0\n##\n#\n", "line 5: rows of one glyph must be of one length"},
      {"height 4\nbaseline 3\nglyph A 3\n#\n#\n", "line 3: glyph U+0041 runs past the line height"},
      {"height 4\nbaseline 3\nglyph A 0\n#\n\nglyph A 0\n#\n", "line 6: glyph U+0041 is given twice"},
      {"glyph A 0\n#\n", "line 1: a glyph before 'height' and 'baseline'"},
      {"height 4\nbaseline 3\nglyph AB 0\n#\n", "line 3: expected 'glyph CHAR TOP [ADVANCE]'"},
      {"height 4\nbaseline 3\nglyph A 0\n#x\n", "line 4: a row holds only '.' and '#'"},
      {"height 4\nbaseline 3\n##\n", "line 3: a row outside a glyph"},
  };
  for (const auto& c : cases) {
    Source s;
    std::string error;
    EXPECT_FALSE(ParseSource(c.text, s, error)) << c.text;
    // Looks for the text within the error, which may say more around it.
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  // A line of only spaces and tabs is a blank line.
  Source s;
  std::string error;
  EXPECT_TRUE(ParseSource("height 4\nbaseline 3\n \t\nglyph A 0\n#\n\t\n", s, error)) << error;
}

TEST(PixelFontTest, MetricsRoundTripAndDamagedMetricsAreRefused) {
  Source s;
  std::string error;
  ASSERT_TRUE(ParseSource(kTiny, s, error));
  const Atlas atlas = Pack(s);
  auto read = PixelFont::FromMetrics(MetricsText(atlas), error);
  ASSERT_TRUE(read) << error;
  const Glyph* a = read->Find(U'A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->width, 3);
  EXPECT_EQ(a->top, 1);
  // The source sets no advance for A, so it gets its width of 3 plus 1; the bar states its advance
  // of 3 itself.
  EXPECT_EQ(a->advance, 4);
  EXPECT_EQ(read->Find(U'|')->advance, 3);
  // The atlas holds A's bitmap where the metrics say.
  EXPECT_EQ(atlas.coverage[static_cast<std::size_t>(a->y * atlas.width + a->x + 1)], 0);
  // x + 1 is the middle column of A, clear in its first row "#.#" and set in its second row "###".
  EXPECT_EQ(atlas.coverage[static_cast<std::size_t>((a->y + 1) * atlas.width + a->x + 1)], 255);
  // In turn: no text, a first line with too few fields, a glyph that leaves the atlas (x 250 +
  // width 9 is more than 256), and one that leaves the line (top 3 + height 2 is more than 4).
  for (const char* bad : {"", "font\t4\t3\n", "font\t4\t3\t256\t4\nU+0041\t250\t0\t9\t2\t1\t4\n",
                          "font\t4\t3\t256\t4\nU+0041\t0\t0\t3\t2\t3\t4\n"}) {
    EXPECT_FALSE(PixelFont::FromMetrics(bad, error)) << bad;
  }
}

TEST(PixelFontTest, LinesAlignWithinTheWidestAndInkIsTheSetPixels) {
  const PixelFont f = Tiny();
  // "AA" is 8 wide (advances 4 + 4), "|" is 3: centred it moves by (8 - 3) / 2 = 2.
  const struct {
    Align align;
    int barX;
  } cases[] = {{Align::Left, 0}, {Align::Center, 2}, {Align::Right, 5}};
  for (const auto& c : cases) {
    const auto laid = f.Layout("AA\n|", c.align);
    EXPECT_EQ(laid.width, 8);
    // Two lines of height 4.
    EXPECT_EQ(laid.height, 8);
    ASSERT_EQ(laid.glyphs.size(), 3u);
    // The line break takes no place in glyphs, so index 2 is the bar, and aligned right it starts
    // at 8 - 3 = 5.
    EXPECT_EQ(laid.glyphs[2].x, c.barX);
    EXPECT_EQ(laid.glyphs[2].y, 4);
  }
  // Ink leaves out the empty column in the advance and the empty row above the glyph: 3 wide
  // rather than 4, starting at y = 1.
  const auto one = f.Layout("A", Align::Left);
  EXPECT_EQ(one.ink.x, 0);
  EXPECT_EQ(one.ink.y, 1);
  EXPECT_EQ(one.ink.w, 3);
  EXPECT_EQ(one.ink.h, 2);
}

TEST(PixelFontTest, MissingCharactersTakeTheFallbacksAdvance) {
  const PixelFont f = Tiny();
  // The literal is split because a hex escape would otherwise take the following A as one more
  // digit. The missing character advances by the fallback's 6, so the last A starts at 4 + 6 = 10.
  const auto laid = f.Layout("A\xc3\xa9" "A", Align::Left, [](char32_t c) { return c == U'\u00e9' ? 6 : 0; });
  ASSERT_EQ(laid.glyphs.size(), 3u);
  EXPECT_EQ(laid.glyphs[1].glyph, nullptr);
  EXPECT_EQ(laid.glyphs[1].code, U'\u00e9');
  EXPECT_EQ(laid.glyphs[2].x, 10);
  // Covers looks at the font's own glyphs, so a character that a fallback could supply still
  // counts as missing.
  EXPECT_FALSE(f.Covers("A\xc3\xa9"));
}

// In these cases each byte of a bad sequence becomes one U+FFFD, so the cut sequence gives two and
// the surrogate three, and reading goes on with the next byte: the "a" after \xff survives.
TEST(PixelFontTest, MalformedUtf8ReadsAsReplacementCharacters) {
  const struct {
    std::string in;
    std::u32string out;
  } cases[] = {
      {"a\xe3\x83\xad", U"a\u30ed"},
      {"\xff" "a", U"\ufffd" "a"},
      {"\xe3\x83", U"\ufffd\ufffd"},          // cut short
      {"\xc0\xaf", U"\ufffd\ufffd"},          // overlong
      {"\xed\xa0\x80", U"\ufffd\ufffd\ufffd"},  // a surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.in;
}

TEST(PixelFontTest, ShippedFontCoversEveryTextTheGameShows) {
  std::ifstream in(std::string(ZOKI_SOURCE_DIR) + "/assets/font/zoki-font.txt");
  std::stringstream text;
  text << in.rdbuf();
  Source s;
  std::string error;
  ASSERT_TRUE(ParseSource(text.str(), s, error)) << error;
  const PixelFont f = PixelFont::FromAtlas(Pack(s));
  std::string ascii;
  // The loop ends at 127, which a signed char can still hold.
  for (char c = ' '; c <= '~'; ++c) ascii += c;
  for (const char* t : {ascii.c_str(), "\u00d7\u2022\u266a\ufffd", "ログインに失敗: ", "ログインに成功！", "新規登録に失敗: ",
                        "新規登録に成功", "ログイン中のユーザー: ", "未ログインまたは取得に失敗", "ログアウトに失敗: ",
                        "ログアウトに成功"}) {
    EXPECT_TRUE(f.Covers(t)) << t;
  }
  // 32.4 / 12 is 2.7 and gives 3. 4 / 12 is nearer to 0, but a scale of 0 would draw nothing, so
  // it gives 1.
  EXPECT_EQ(PixelScale(32.4f, 12), 3);
  EXPECT_EQ(PixelScale(4.0f, 12), 1);
}

}  // namespace
}  // namespace zoki::font

// The game's own pixel font: glyph bitmaps written as text (assets/font/zoki-font.txt), packed at
// build time into an atlas (a white-on-transparent PNG) and a metrics table (TSV) that every
// renderer reads. This part knows no picture library: it parses the source, packs the atlas as a
// grid of coverage bytes, writes and reads the metrics, and lays out a text in art pixels, so
// the drawing code, the layout checks and the build tool all measure text the same way.
//
// Glyph source:
//
//   height 12            the line height in art pixels
//   baseline 9           rows above the baseline
//   glyph A 2            a glyph: the character itself or U+XXXX, its top row, and optionally
//   .###.                its advance (default: width + 1); then its rows, '#' set and '.' clear,
//   #...#                all of one length, until a blank line or the next glyph
//
// Lines starting with '#' followed by a space are comments.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zoki::font {

/// One glyph of the source: its bitmap (row by row, 1 = set), where it stands in the line and how
/// far it moves the pen.
struct SourceGlyph {
  char32_t code = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int advance = 0;
  std::vector<std::uint8_t> bits;
};

struct Source {
  int lineHeight = 0;
  int baseline = 0;
  std::vector<SourceGlyph> glyphs;
};

/// Parses the glyph source. False with a message naming the line for anything that does not fit
/// (a row of another length, a glyph past the line height, a character given twice, …).
bool ParseSource(std::string_view text, Source& out, std::string& error);

/// Where a glyph's bitmap lies in the atlas, and its metrics.
struct Glyph {
  char32_t code = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int top = 0;
  int advance = 0;
};

/// The packed font: coverage bytes (0 or 255), `width` × `height`, row by row.
struct Atlas {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;
  int lineHeight = 0;
  int baseline = 0;
  std::vector<Glyph> glyphs;  // in code point order
};

/// Packs every glyph into an atlas `width` pixels wide, in rows, a pixel of space between glyphs.
Atlas Pack(const Source& source, int width = 256);

/// The metrics table: a header line "font<TAB>line height<TAB>baseline<TAB>atlas width<TAB>atlas
/// height", then one line per glyph "U+XXXX<TAB>x<TAB>y<TAB>w<TAB>h<TAB>top<TAB>advance".
std::string MetricsText(const Atlas& atlas);

/// Decodes UTF-8; a malformed byte reads as U+FFFD and decoding goes on after it.
std::u32string DecodeUtf8(std::string_view text);

enum class Align { Left, Center, Right };

class PixelFont {
 public:
  /// Reads a metrics table; nullopt with a message when it does not fit the format.
  static std::optional<PixelFont> FromMetrics(std::string_view text, std::string& error);
  /// The font of an atlas just packed (the build tool's and the tests' way in).
  static PixelFont FromAtlas(const Atlas& atlas);

  int lineHeight() const { return lineHeight_; }
  int baseline() const { return baseline_; }
  int atlasWidth() const { return atlasW_; }
  int atlasHeight() const { return atlasH_; }
  const Glyph* Find(char32_t code) const;
  bool Covers(std::string_view utf8) const;

  /// A glyph placed in a laid-out text, in art pixels from the text's top left. `glyph` is null
  /// for a character the font lacks: the caller draws it from a fallback face in the cell
  /// (x, y, advance × lineHeight), or the missing-glyph box when it has none.
  struct Placed {
    char32_t code = 0;
    const Glyph* glyph = nullptr;
    int x = 0;
    int y = 0;
    int advance = 0;
  };
  struct Box {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
  };
  struct Laid {
    int width = 0;   // the widest line's advance
    int height = 0;  // lines × line height
    Box ink;         // the set pixels' bounds (empty when nothing is drawn)
    std::vector<Placed> glyphs;
  };
  /// Advance, in art pixels, of a character the font lacks.
  using FallbackAdvance = std::function<int(char32_t)>;
  /// Lays out `utf8`, lines split at '\n', each line aligned within the widest. A missing
  /// character takes `fallback`'s advance, or that of the missing-glyph box (U+FFFD) without it;
  /// its ink is counted as its whole cell.
  Laid Layout(std::string_view utf8, Align align, const FallbackAdvance& fallback = {}) const;

 private:
  int lineHeight_ = 0;
  int baseline_ = 0;
  int atlasW_ = 0;
  int atlasH_ = 0;
  std::vector<Glyph> glyphs_;  // sorted by code
};

/// Calls `run(x, y, length)` for every horizontal run of set pixels of `glyph`, in art pixels
/// from the glyph's own top left, reading its bits from `coverage` (an atlas `atlasWidth` wide,
/// nonzero = set): the one way the drawing code and the tools paint a glyph.
template <class Run>
void ForEachRun(const Glyph& glyph, const std::vector<std::uint8_t>& coverage, int atlasWidth, Run&& run) {
  for (int r = 0; r < glyph.height; ++r) {
    const std::size_t row = static_cast<std::size_t>((glyph.y + r) * atlasWidth + glyph.x);
    int c = 0;
    while (c < glyph.width) {
      if (!coverage[row + static_cast<std::size_t>(c)]) {
        ++c;
        continue;
      }
      int end = c;
      while (end < glyph.width && coverage[row + static_cast<std::size_t>(end)]) ++end;
      run(c, r, end - c);
      c = end;
    }
  }
}

/// The whole number of screen pixels an art pixel takes when a line is meant to be `linePixels`
/// high: the nearest, at least 1. Whole numbers keep every stroke the same width.
int PixelScale(float linePixels, int lineHeight);

}  // namespace zoki::font

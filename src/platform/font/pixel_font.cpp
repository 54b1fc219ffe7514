/*
 * Turns glyph pictures written as text into a packed atlas and a metrics table, and measures and
 * places text with the result. At build time data goes from ParseSource to Pack to MetricsText;
 * later FromMetrics reads that table back, while FromAtlas skips the text form. Both routes leave
 * the glyph list sorted by code, which Find's binary search depends on and through it Covers and
 * Layout. Text input passes through DecodeUtf8, which has no failure result, whereas the two
 * parsers stop at the first bad line and put a message in `error`.
 */
#include "platform/font/pixel_font.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

namespace zoki::font {

namespace {

// Splits at '\n' and drops one '\r' before it, so files with Windows line ends read the same. The
// views point into `text`, which must outlive them. Text ending in '\n' gives a last empty line,
// and empty text gives one empty line.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == text.size()) break;
    start = end + 1;
  }
  return lines;
}

// Runs of separators count as one and none yields an empty word. With the default separator a tab
// splits as well, so "glyph  A\t2" gives three words.
std::vector<std::string_view> Words(std::string_view line, char sep = ' ') {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == sep || (sep == ' ' && line[i] == '\t'))) ++i;
    if (i >= line.size()) break;
    std::size_t j = i;
    while (j < line.size() && line[j] != sep && !(sep == ' ' && line[j] == '\t')) ++j;
    words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

// Unlike Words, this keeps empty fields: "a\t\tb" gives three. A missing value in the metrics
// table therefore stays in its column and fails as a number instead of shifting the later ones.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return fields;
}

// The whole of `s` must be the number: "12x", " 12", "+12", an empty string and a value too large
// for int all fail. A minus sign is accepted, so callers check the range themselves.
bool Int(std::string_view s, int& out) {
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// "U+XXXX" or a single character (UTF-8).
bool CodeOf(std::string_view s, char32_t& out) {
  // The size test leaves a lone "U" to be read as the letter itself. "U+41" and "U+0041" both give
  // 0x41.
  if (s.size() > 2 && (s[0] == 'U' || s[0] == 'u') && s[1] == '+') {
    unsigned v = 0;
    const auto [p, ec] = std::from_chars(s.data() + 2, s.data() + s.size(), v, 16);
    if (ec != std::errc() || p != s.data() + s.size() || v > 0x10FFFF) return false;
    out = static_cast<char32_t>(v);
    return true;
  }
  const std::u32string c = DecodeUtf8(s);
  // A decoded U+FFFD cannot be told from malformed input, so it is refused here. The missing-glyph
  // box has to be written as "U+FFFD".
  if (c.size() != 1 || c[0] == 0xFFFD) return false;
  out = c[0];
  return true;
}

// At least four digits: 'A' gives "U+0041", and U+1F600 gives "U+1F600". CodeOf reads this form
// back, which lets MetricsText and FromMetrics round-trip.
std::string Hex(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  // A code point takes at least one byte, so the byte count is enough room for the result.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many continuation bytes follow and supplies the top bits of the
    // value. For C3 A9, the lead leaves 3 with one byte to come, and (3 << 6) | 0x29 gives 0xE9.
    int extra = 0;
    char32_t c = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1Fu;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0Fu;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07u;
      extra = 3;
    } else {
      // A stray continuation byte, or a lead byte of no known length, lands here.
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (i + static_cast<std::size_t>(extra) >= s.size()) {  // cut short
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto n = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((n & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (n & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed too.
    static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    // kMin is indexed by the number of continuation bytes: C0 80 decodes to 0, below 0x80, and is
    // refused. Only the lead byte is skipped on failure, so the surrogate ED A0 80 comes out as
    // three U+FFFD.
    if (!ok || c < kMin[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

// Reads line by line, with `open` pointing at the glyph whose rows are being gathered. On failure
// `out` may hold the part read so far, so callers should use it only after true.
bool ParseSource(std::string_view text, Source& out, std::string& error) {
  out = Source{};
  std::set<char32_t> seen;
  SourceGlyph* open = nullptr;
  int openLine = 0;
  auto fail = [&](int line, const std::string& why) {
    error = "line " + std::to_string(line) + ": " + why;
    return false;
  };
  // Finishes the open glyph, if there is one. The height is known only once the rows have ended,
  // so an overrun is reported at the glyph's own line, kept in openLine.
  auto close = [&]() -> bool {
    if (!open) return true;
    SourceGlyph& g = *open;
    if (g.top + g.height > out.lineHeight) {
      return fail(openLine, "glyph " + Hex(g.code) + " runs past the line height");
    }
    // -1 marks an advance that was not given. A glyph 5 wide then moves the pen 6; one without
    // rows gets 0, so a space needs its advance written out.
    if (g.advance < 0) g.advance = g.width + (g.width > 0 ? 1 : 0);
    open = nullptr;
    return true;
  };
  const auto lines = Lines(text);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const int number = static_cast<int>(n) + 1;
    const std::string_view line = lines[n];
    if (line.empty()) {
      if (!close()) return false;
      continue;
    }
    if (line.size() >= 2 && line[0] == '#' && line[1] == ' ') continue;
    // A lone "#" is a comment between glyphs, but inside one it is a row one pixel wide with its
    // pixel set.
    if (line == "#" && !open) continue;
    const auto words = Words(line);
    if (words.empty()) {  // only spaces and tabs: a blank line
      if (!close()) return false;
      continue;
    }
    if (words[0] == "height" || words[0] == "baseline") {
      if (open) return fail(number, "a setting inside a glyph");
      int v = 0;
      if (words.size() != 2 || !Int(words[1], v) || v <= 0) return fail(number, "expected '" + std::string(words[0]) + " N'");
      (words[0] == "height" ? out.lineHeight : out.baseline) = v;
      continue;
    }
    if (words[0] == "glyph") {
      // The previous glyph must be closed before the push_back below, which may move the vector's
      // storage and leave `open` dangling.
      if (!close()) return false;
      if (out.lineHeight <= 0 || out.baseline <= 0 || out.baseline > out.lineHeight) {
        return fail(number, "a glyph before 'height' and 'baseline' (baseline at most the height)");
      }
      SourceGlyph g;
      int top = 0;
      int advance = -1;
      if (words.size() < 3 || words.size() > 4 || !CodeOf(words[1], g.code) || !Int(words[2], top) || top < 0 ||
          (words.size() == 4 && (!Int(words[3], advance) || advance < 0))) {
        return fail(number, "expected 'glyph CHAR TOP [ADVANCE]'");
      }
      if (!seen.insert(g.code).second) return fail(number, "glyph " + Hex(g.code) + " is given twice");
      g.top = top;
      g.advance = advance;
      out.glyphs.push_back(std::move(g));
      open = &out.glyphs.back();
      openLine = number;
      continue;
    }
    if (!open) return fail(number, "a row outside a glyph");
    // The test looks at the raw line, not at its words, so a space at the end of a row is an
    // error.
    if (line.find_first_not_of(".#") != std::string_view::npos) return fail(number, "a row holds only '.' and '#'");
    const int w = static_cast<int>(line.size());
    // The first row sets the width, and later rows must match it. That keeps bits at exactly width
    // × height, which Pack relies on when it indexes them.
    if (open->height > 0 && w != open->width) return fail(number, "rows of one glyph must be of one length");
    open->width = w;
    open->height += 1;
    for (char c : line) open->bits.push_back(c == '#' ? 1 : 0);
  }
  if (!close()) return false;
  if (out.lineHeight <= 0) return fail(static_cast<int>(lines.size()), "no 'height'");
  // Sorting gives the atlas its code point order wherever the glyphs stood in the source. `open`
  // is already null here, so no pointer into the vector is left to go stale.
  std::sort(out.glyphs.begin(), out.glyphs.end(), [](const SourceGlyph& a, const SourceGlyph& b) { return a.code < b.code; });
  return true;
}

// Works in two passes: the first gives each glyph its place, the second copies the bits once the
// atlas height is known. No glyph may be wider than `width`, since starting a new shelf makes no
// more room for it.
Atlas Pack(const Source& source, int width) {
  Atlas a;
  a.width = width;
  a.lineHeight = source.lineHeight;
  a.baseline = source.baseline;
  // Shelves as tall as the line: every glyph fits one.
  int x = 0;
  int y = 0;
  for (const SourceGlyph& s : source.glyphs) {
    // With a width of 256 and x at 250, a glyph 5 wide ends at 255 and stays, while one 7 wide
    // would end at 257 and starts a new shelf. At a line height of 12 the shelves begin at y 0, 13
    // and 26.
    if (x + s.width > width) {
      x = 0;
      y += source.lineHeight + 1;
    }
    a.glyphs.push_back({s.code, x, y, s.width, s.height, s.top, s.advance});
    x += s.width + 1;
  }
  a.height = y + source.lineHeight;
  a.coverage.assign(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height), 0);
  for (std::size_t i = 0; i < source.glyphs.size(); ++i) {
    const SourceGlyph& s = source.glyphs[i];
    // The first pass pushed one Glyph per source glyph in the same order, so one index serves both
    // lists.
    const Glyph& g = a.glyphs[i];
    for (int r = 0; r < s.height; ++r) {
      for (int c = 0; c < s.width; ++c) {
        if (!s.bits[static_cast<std::size_t>(r * s.width + c)]) continue;
        a.coverage[static_cast<std::size_t>((g.y + r) * a.width + g.x + c)] = 255;
      }
    }
  }
  return a;
}

// FromMetrics expects exactly this column order, so the two must change together.
std::string MetricsText(const Atlas& a) {
  std::string out = "font\t" + std::to_string(a.lineHeight) + "\t" + std::to_string(a.baseline) + "\t" +
                    std::to_string(a.width) + "\t" + std::to_string(a.height) + "\n";
  for (const Glyph& g : a.glyphs) {
    out += Hex(g.code) + "\t" + std::to_string(g.x) + "\t" + std::to_string(g.y) + "\t" + std::to_string(g.width) + "\t" +
           std::to_string(g.height) + "\t" + std::to_string(g.top) + "\t" + std::to_string(g.advance) + "\n";
  }
  return out;
}

std::optional<PixelFont> PixelFont::FromMetrics(std::string_view text, std::string& error) {
  PixelFont f;
  bool header = false;
  int number = 0;
  // Empty lines are skipped but still counted, so the number in an error matches the file.
  for (std::string_view line : Lines(text)) {
    ++number;
    if (line.empty()) continue;
    const auto fields = Fields(line);
    int v[6] = {};
    if (!header) {
      if (fields.size() != 5 || fields[0] != "font" || !Int(fields[1], v[0]) || !Int(fields[2], v[1]) ||
          !Int(fields[3], v[2]) || !Int(fields[4], v[3]) || v[0] <= 0 || v[1] <= 0 || v[2] <= 0 || v[3] <= 0) {
        error = "font metrics line 1: expected 'font', line height, baseline, atlas width and height";
        return std::nullopt;
      }
      f.lineHeight_ = v[0];
      f.baseline_ = v[1];
      f.atlasW_ = v[2];
      f.atlasH_ = v[3];
      header = true;
      continue;
    }
    Glyph g;
    bool ok = fields.size() == 7 && CodeOf(fields[0], g.code);
    // Stops at the first bad field. `ok` starts false on a wrong field count, which keeps
    // fields[k] within range.
    for (std::size_t k = 1; ok && k < 7; ++k) ok = Int(fields[k], v[k - 1]) && v[k - 1] >= 0;
    if (ok) {
      g = {g.code, v[0], v[1], v[2], v[3], v[4], v[5]};
      // The glyph must lie inside the atlas, so that reading its pixels stays within the coverage
      // bytes, and inside the line height, as ParseSource demands of the source.
      ok = g.x + g.width <= f.atlasW_ && g.y + g.height <= f.atlasH_ && g.top + g.height <= f.lineHeight_;
    }
    if (!ok) {
      error = "font metrics line " + std::to_string(number) + ": not a glyph inside the atlas and the line";
      return std::nullopt;
    }
    f.glyphs_.push_back(g);
  }
  if (!header) {
    error = "font metrics: empty";
    return std::nullopt;
  }
  std::sort(f.glyphs_.begin(), f.glyphs_.end(), [](const Glyph& a, const Glyph& b) { return a.code < b.code; });
  return f;
}

PixelFont PixelFont::FromAtlas(const Atlas& atlas) {
  PixelFont f;
  f.lineHeight_ = atlas.lineHeight;
  f.baseline_ = atlas.baseline;
  f.atlasW_ = atlas.width;
  f.atlasH_ = atlas.height;
  f.glyphs_ = atlas.glyphs;
  // Pack keeps the order of its source, which need not have come from ParseSource, so the order
  // Find needs is set here.
  std::sort(f.glyphs_.begin(), f.glyphs_.end(), [](const Glyph& a, const Glyph& b) { return a.code < b.code; });
  return f;
}

// Returns null when the font lacks the code. The pointer leads into glyphs_, so it, and each
// Placed that carries it, is good only while this font's list lives.
const Glyph* PixelFont::Find(char32_t code) const {
  auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), code, [](const Glyph& g, char32_t c) { return g.code < c; });
  return it != glyphs_.end() && it->code == code ? &*it : nullptr;
}

// Line breaks need no glyph, and empty text is covered. A malformed byte decodes to U+FFFD, so it
// counts as covered only if the font has that glyph.
bool PixelFont::Covers(std::string_view utf8) const {
  for (char32_t c : DecodeUtf8(utf8)) {
    if (c != '\n' && !Find(c)) return false;
  }
  return true;
}

// Places the glyphs from x 0 first, then shifts each line, because alignment needs the widest line
// and that is known only at the end.
PixelFont::Laid PixelFont::Layout(std::string_view utf8, Align align, const FallbackAdvance& fallback) const {
  Laid laid;
  const std::u32string text = DecodeUtf8(utf8);
  const Glyph* box = Find(0xFFFD);
  struct Line {
    std::size_t first, count;
    int width;
  };
  std::vector<Line> lines;
  std::size_t start = 0;
  int pen = 0;
  laid.glyphs.reserve(text.size());
  // Runs one step past the text so that the last line is closed as well. Empty text therefore
  // makes one line and "a\n" makes two, each adding a line height.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      lines.push_back({start, laid.glyphs.size() - start, pen});
      start = laid.glyphs.size();
      pen = 0;
      continue;
    }
    Placed p;
    p.code = text[i];
    p.glyph = Find(p.code);
    if (p.glyph) {
      p.advance = p.glyph->advance;
    } else if (fallback) {
      // A negative advance would pull the pen back over earlier glyphs, so it counts as 0.
      p.advance = std::max(0, fallback(p.code));
    } else {
      p.advance = box ? box->advance : lineHeight_ / 2;
    }
    p.x = pen;
    pen += p.advance;
    laid.glyphs.push_back(p);
  }
  for (const Line& l : lines) laid.width = std::max(laid.width, l.width);
  laid.height = static_cast<int>(lines.size()) * lineHeight_;
  int x0 = std::numeric_limits<int>::max();
  int y0 = x0;
  int x1 = std::numeric_limits<int>::min();
  int y1 = x1;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const Line& l = lines[n];
    const int slack = laid.width - l.width;
    // When centring, an odd slack leaves the spare pixel on the right: a slack of 7 shifts the
    // line by 3.
    const int shift = align == Align::Left ? 0 : align == Align::Right ? slack : slack / 2;
    const int y = static_cast<int>(n) * lineHeight_;
    for (std::size_t k = l.first; k < l.first + l.count; ++k) {
      Placed& p = laid.glyphs[k];
      p.x += shift;
      p.y = y;
      int gx0 = p.x, gy0 = y, gx1 = p.x + p.advance, gy1 = y + lineHeight_;
      if (p.glyph) {
        // A glyph without pixels, such as a space, moves the pen but must not stretch the ink box.
        if (p.glyph->width == 0 || p.glyph->height == 0) continue;
        gx0 = p.x;
        gx1 = p.x + p.glyph->width;
        gy0 = y + p.glyph->top;
        gy1 = gy0 + p.glyph->height;
      } else if (p.advance == 0) {
        continue;
      }
      x0 = std::min(x0, gx0);
      y0 = std::min(y0, gy0);
      x1 = std::max(x1, gx1);
      y1 = std::max(y1, gy1);
    }
  }
  // If nothing had ink the bounds still hold their starting extremes, whose difference would
  // overflow, so the box keeps its zeros.
  if (x1 > x0) laid.ink = {x0, y0, x1 - x0, y1 - y0};
  return laid;
}

int PixelScale(float linePixels, int lineHeight) {
  // Written as a negated test so that NaN also gives 1.
  if (lineHeight <= 0 || !(linePixels > 0.0f)) return 1;
  // For a line height of 12, 40 pixels give 3.33 and so 3, 42 give 3.5 and so 4, and 5 round to 0
  // and are raised to 1.
  return std::max(1, static_cast<int>(std::lround(linePixels / static_cast<float>(lineHeight))));
}

}  // namespace zoki::font

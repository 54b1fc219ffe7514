// Arbitrary bytes as text (a player's name can be anything) and as a font source: decoding and
// laying out never crash or read out of bounds, decoded text holds only real code points, and
// every glyph lands inside the laid-out box.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/font/pixel_font.hpp"

namespace {

const zoki::font::PixelFont& Font() {
  static const zoki::font::PixelFont font = [] {
    zoki::font::Source s;
    std::string error;
    const char* text =
        "height 12\nbaseline 9\nglyph A 2\n.#.\n#.#\n###\n\nglyph U+3042 0 12\n###########\n\n"
        "glyph U+FFFD 1\n#####\n#...#\n#####\n";
    if (!zoki::font::ParseSource(text, s, error)) std::abort();
    return zoki::font::PixelFont::FromAtlas(zoki::font::Pack(s));
  }();
  return font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::u32string text = zoki::font::DecodeUtf8(bytes);
  if (text.size() > size) std::abort();
  for (char32_t c : text) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) std::abort();
  }
  for (auto align : {zoki::font::Align::Left, zoki::font::Align::Center, zoki::font::Align::Right}) {
    const auto laid = Font().Layout(bytes, align, [](char32_t c) { return static_cast<int>(c % 13); });
    for (const auto& g : laid.glyphs) {
      if (g.x < 0 || g.x + g.advance > laid.width || g.y < 0 || g.y >= laid.height) std::abort();
    }
    if (laid.ink.w > 0 && (laid.ink.x < 0 || laid.ink.x + laid.ink.w > laid.width || laid.ink.y < 0 ||
                           laid.ink.y + laid.ink.h > laid.height)) {
      std::abort();
    }
  }
  zoki::font::Source source;
  std::string error;
  if (!zoki::font::ParseSource(bytes, source, error) && error.empty()) std::abort();
  std::string metricsError;
  (void)zoki::font::PixelFont::FromMetrics(bytes, metricsError);
  return 0;
}

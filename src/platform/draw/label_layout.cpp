/*
 * Picks a whole-number scale for the pixel font and lays text out in art pixels, asking the caller
 * for the advance of characters the font lacks.
 */
#include "platform/draw/label_layout.hpp"

namespace zoki::draw {

int LabelCell(const font::PixelFont& font, int linePixels) {
  return font.lineHeight() * font::PixelScale(static_cast<float>(linePixels), font.lineHeight());
}

LaidLabel LayOutLabel(const font::PixelFont& font, std::string_view text, int linePixels, Text::Align align,
                      const FallbackPixels& fallbackPixels) {
  LaidLabel out;
  out.scale = font::PixelScale(static_cast<float>(linePixels), font.lineHeight());
  out.cell = font.lineHeight() * out.scale;
  // May be null, in which case a missing character advances by half the line height.
  const font::Glyph* box = font.Find(0xFFFD);
  const int scale = out.scale;
  const font::PixelFont::FallbackAdvance advance = [&](char32_t c) {
    if (const std::optional<int> px = fallbackPixels ? fallbackPixels(c) : std::nullopt; px && *px >= 0) {
      // Rounded up so the character never gets less room than it needs: 7 screen pixels at scale 3
      // become 3 art pixels.
      return (*px + scale - 1) / scale;
    }
    return box ? box->advance : font.lineHeight() / 2;
  };
  const font::Align a = align == Text::Align::Left    ? font::Align::Left
                        : align == Text::Align::Right ? font::Align::Right
                                                      : font::Align::Center;
  out.laid = font.Layout(text, a, advance);
  return out;
}

}  // namespace zoki::draw

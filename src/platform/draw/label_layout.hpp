// A label laid out in the game's pixel font for the screen, the same for every renderer: whole
// screen pixels per art pixel, and a character the font lacks given the advance of the
// renderer's own face (the desktop's TTF face, the page's sans-serif one), in whole art pixels.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "platform/engine/ui.hpp"
#include "platform/font/pixel_font.hpp"

namespace zoki::draw {

struct LaidLabel {
  int scale = 1;  // screen pixels per art pixel
  int cell = 0;   // a line's height in screen pixels
  font::PixelFont::Laid laid;
};

/// The height in screen pixels of a line of `font` meant to be `linePixels` high.
int LabelCell(const font::PixelFont& font, int linePixels);

/// Lays out `text` in lines `linePixels` high. `fallbackPixels` is the advance, in screen pixels
/// in a face a cell high, of a character the font lacks; nullopt when that face lacks it too, and
/// it takes the missing-glyph box's advance.
using FallbackPixels = std::function<std::optional<int>(char32_t)>;
LaidLabel LayOutLabel(const font::PixelFont& font, std::string_view text, int linePixels, Text::Align align,
                      const FallbackPixels& fallbackPixels);

}  // namespace zoki::draw

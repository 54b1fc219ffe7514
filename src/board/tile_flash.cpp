// The tile flash: a cell lights up in its walker pair's colour and fades out in four equal
// stages over an eighth note. It runs on the game manager, so it outlives the walker.
#include "game/game_manager.hpp"

namespace zoki {

namespace {
struct Rgb {
  int r, g, b;
};
constexpr Rgb kFlashColours[5] = {{214, 0, 196}, {0, 191, 255}, {206, 241, 0}, {255, 0, 12}, {0, 204, 129}};
constexpr int kAlphas[4] = {215, 161, 107, 53};
}  // namespace

void GameManager::TileFlash(std::int32_t i, std::int32_t j) { StartRoutine(TileFlashIE(i, j)); }

Routine GameManager::TileFlashIE(std::int32_t ColorNumber, std::int32_t TargetNumber) {
  if (TargetNumber < 1 || TargetNumber > static_cast<std::int32_t>(Boxes.size())) co_return;
  GameObject* cell = Boxes[static_cast<std::size_t>(TargetNumber - 1)];
  Image* FlashImage = cell ? cell->GetComponent<Image>() : nullptr;
  if (!FlashImage) co_return;
  Rgb c{255, 255, 255};
  if (ColorNumber >= 1 && ColorNumber <= 5) c = kFlashColours[ColorNumber - 1];
  for (int alpha : kAlphas) {
    FlashImage->color = Color32(c.r, c.g, c.b, alpha);
    // Half a sixteenth at the tempo of the moment each wait begins.
    const float w = ((1.0f / BPM) * 60.0f) * 0.25f * 0.5f;
    co_await WaitForSeconds{w};
  }
  FlashImage->color = Color32(c.r, c.g, c.b, 0);
}

}  // namespace zoki

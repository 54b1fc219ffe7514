/*
 * Writes one finished run into the result labels in a single call, skipping any label that is not
 * set.
 */
#include "game/result_panel.hpp"

#include <string>

namespace zoki {

namespace {
struct Look {
  const char* name;
  Color colour;  // the difficulty's own, as on its button
};
// Indexed by the difficulty number, so the order must stay Easy, Normal, Hard.
constexpr Look kLooks[3] = {{"EASY", Color32(0, 204, 129, 255)},
                            {"NORMAL", Color32(0, 191, 255, 255)},
                            {"HARD", Color32(255, 0, 12, 255)}};
}  // namespace

void ResultPanel::Show(std::int32_t result, std::int32_t difficulty, std::int32_t best, bool raised) {
  if (TempoText) TempoText->text = std::to_string(result);
  if (DifficultyText && difficulty >= 0 && difficulty <= 2) {
    DifficultyText->text = kLooks[difficulty].name;
    DifficultyText->color = kLooks[difficulty].colour;
  }
  if (BestText) BestText->text = "HIGHSCORE " + std::to_string(best);
  // Needs its own flag: a run of 130 that only equals an old best of 130 also arrives with result
  // == best, yet hides the mark.
  if (NewBestText) NewBestText->gameObject().SetActive(raised);
}

}  // namespace zoki

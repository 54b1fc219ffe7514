/*
 * Each frame finds the chosen button through the manager's difficulty or tempo, then copies its
 * position and world scale onto the marker, or makes the marker transparent when nothing matches.
 */
#include "menus/choice_marker.hpp"

#include "game/game_manager.hpp"

namespace zoki {

void ChoiceMarker::Update() {
  const GameManager* gm = GameManagerScript;
  if (!gm || !image) return;
  Image* chosen = nullptr;
  if (row == Row::Difficulty) {
    Image* images[3] = {gm->EasyImage, gm->NormalImage, gm->HardImage};
    if (gm->Difficulty >= 0 && gm->Difficulty <= 2) chosen = images[gm->Difficulty];
  } else {
    if (gm->BPM == 120.0f) chosen = gm->BPM120;
    if (gm->BPM == 140.0f) chosen = gm->BPM140;
    if (gm->BPM == 180.0f) chosen = gm->BPM180;
  }
  image->raycastTarget = false;
  if (!chosen) {
    // Only the alpha goes to 0: Update keeps running and can bring the brackets back.
    image->color.a = 0.0f;
    return;
  }
  image->color.a = 1.0f;
  GameObject& self = gameObject();
  self.SetPosition(chosen->gameObject().position());
  const Vec3 s = chosen->gameObject().lossyScale();
  self.SetLocalScale({s.x, s.y, 1.0f});
}

}  // namespace zoki

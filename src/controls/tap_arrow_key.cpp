#include "controls/tap_arrow_key.hpp"

namespace zoki {

namespace {
/// Whether `hit` is the first collider of one of `buttons`.
bool Matches(const Collider2D* hit, std::initializer_list<GameObject*> buttons) {
  for (GameObject* b : buttons) {
    if (b && hit && b->GetComponent<Collider2D>() == hit) return true;
  }
  return false;
}
}  // namespace

void TapArrowKey::Describe(Inspector& ins) {
  ins.Ref("mainCamera", mainCamera);
  ins.Ref("UpButton_R", UpButton_R);
  ins.Ref("DownButton_R", DownButton_R);
  ins.Ref("LeftButton_R", LeftButton_R);
  ins.Ref("RightButton_R", RightButton_R);
  ins.Ref("UpButton_L", UpButton_L);
  ins.Ref("DownButton_L", DownButton_L);
  ins.Ref("LeftButton_L", LeftButton_L);
  ins.Ref("RightButton_L", RightButton_L);
  ins.Ref("UpButton_B", UpButton_B);
  ins.Ref("DownButton_B", DownButton_B);
  ins.Ref("LeftButton_B", LeftButton_B);
  ins.Ref("RightButton_B", RightButton_B);
  ins.Ref("UpButton2_B", UpButton2_B);
  ins.Ref("DownButton2_B", DownButton2_B);
  ins.Ref("GameManagerScript", GameManagerScript);
}

void TapArrowKey::Start() {
  if (mainCamera) main = mainCamera->GetComponent<Camera>();
}

void TapArrowKey::Update() {
  if (!main || !GameManagerScript) return;
  // Only the frame of the press counts; holding or sliding onto an arrow does nothing. The
  // engine says which collider the press came down on (also when a replay hands the press over).
  const Collider2D* hit = engine().PressedCollider();
  if (!hit) return;
  if (Matches(hit, {UpButton_R, UpButton_L, UpButton_B, UpButton2_B})) GameManagerScript->UpPush();
  if (Matches(hit, {DownButton_R, DownButton_L, DownButton_B, DownButton2_B})) GameManagerScript->DownPush();
  if (Matches(hit, {LeftButton_R, LeftButton_L, LeftButton_B})) GameManagerScript->LeftPush();
  if (Matches(hit, {RightButton_R, RightButton_L, RightButton_B})) GameManagerScript->RightPush();
}

}  // namespace zoki

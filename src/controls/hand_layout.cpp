// Hand layouts: where the play area and the menu buttons stand for a right thumb, a left thumb
// or both, and which arrow group a run shows.
#include "game/game_manager.hpp"
#include "game/saved_progress.hpp"

namespace zoki {

namespace {

// World positions of the eight placed objects, by layout (0 right hand, 1 left hand, 2 both).
// The rows share the heights 0.22, -1.2333333 and -2.6866667.
struct Placement {
  Vec3 gameGroup, tweetButton, bpm120, bpm140, bpm180, easy, normal, hard;
};
constexpr Placement kPlacements[3] = {
    {{-2.66f, -1.2333333f, 0}, {6.2f, -1.2333333f, 0}, {4.866667f, 0.22f, 0}, {4.866667f, -1.2333333f, 0},
     {4.866667f, -2.6866667f, 0}, {7.36f, 0.22f, 0}, {7.36f, -1.2333333f, 0}, {7.36f, -2.6866667f, 0}},
    {{2.66f, -1.2333333f, 0}, {-6.2f, -1.2333333f, 0}, {-7.6266665f, 0.22f, 0}, {-7.6266665f, -1.2333333f, 0},
     {-7.6266665f, -2.6866667f, 0}, {-5.0666666f, 0.22f, 0}, {-5.0666666f, -1.2333333f, 0}, {-5.0666666f, -2.6866667f, 0}},
    {{0.0f, -1.2333333f, 0}, {7.5333333f, -1.2333333f, 0}, {-7.5266666f, 0.22f, 0}, {-7.5266666f, -1.2333333f, 0},
     {-7.5266666f, -2.6866667f, 0}, {7.5266666f, 0.22f, 0}, {7.5266666f, -1.2333333f, 0}, {7.5266666f, -2.6866667f, 0}},
};

void Place(GameObject* o, Vec3 p) {
  if (o) o->SetPosition(p);
}
}  // namespace

void GameManager::ApplyHandLayout(std::int32_t layout) {
  Control = layout;
  prefs::Write(engine(), prefs::kControl, layout);
  TintWhite(RightHandImage, layout == 0 ? 255 : 127);
  TintWhite(LeftHandImage, layout == 1 ? 255 : 127);
  TintWhite(BothHandImage, layout == 2 ? 255 : 127);
  const Placement& p = kPlacements[layout];
  Place(GameGroup, p.gameGroup);
  Place(TweetButton, p.tweetButton);
  Place(BPM120obj, p.bpm120);
  Place(BPM140obj, p.bpm140);
  Place(BPM180obj, p.bpm180);
  Place(Easyobj, p.easy);
  Place(Normalobj, p.normal);
  Place(Hardobj, p.hard);
}

void GameManager::RightHandPush() { ApplyHandLayout(0); }
void GameManager::LeftHandPush() { ApplyHandLayout(1); }
void GameManager::BothHandPush() { ApplyHandLayout(2); }

void GameManager::ApplyStoredHandLayout() {
  // A stored layout the game never writes applies none: everything keeps its scene placement.
  if (Control == 2) BothHandPush();
  if (Control == 1) LeftHandPush();
  if (Control == 0) RightHandPush();
}

}  // namespace zoki

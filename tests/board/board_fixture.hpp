// A game scene on an engine with an in-memory preference store, for the board's tests: every cue
// is recorded with the scene time it was played at, frames run at a chosen length, and walkers
// can be placed directly when a test is about a walker rather than about the spawner.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "board/enemy.hpp"
#include "board/guitar.hpp"
#include "game/game_manager.hpp"
#include "game/zoki.hpp"
#include "game_services.hpp"
#include "platform/storage/pref_store.hpp"
#include "scenes/game_scene.hpp"
#include "scenes/scenes.hpp"

namespace zoki::board_test {

struct CueEvent {
  std::int32_t cue;
  double time;
};

inline constexpr float kDt = 1.0f / 60.0f;

class BoardTest : public ::testing::Test {
 protected:
  BoardTest() {
    services.Install(engine, prefs);
    services.onCue = [this](std::int32_t cue, float) { cues.push_back({cue, engine.time.time}); };
    RegisterScenes(engine, gameSettings);
  }

  /// Loads the scene with this difficulty and start tempo stored.
  void Load(std::int32_t difficulty = 1, std::int32_t bpm = 120) {
    prefs.SetInt("SavedDifficulty", difficulty);
    for (const char* key : {"SavedBPM_Easy", "SavedBPM_Normal", "SavedBPM_Hard"}) prefs.SetInt(key, bpm);
    ASSERT_TRUE(engine.LoadSceneNow(kGameSceneName));
    cues.clear();
  }

  /// Loads the scene and starts a run the way a player does after the title.
  void StartRun(std::int32_t difficulty = 1, std::int32_t bpm = 120) {
    Load(difficulty, bpm);
    gm().TitleClick();
    gm().StartFunction();
    cues.clear();
  }

  Scene& scene() { return *engine.activeScene(); }
  GameManager& gm() { return *scene().Find("GameManager")->GetComponent<GameManager>(); }
  Guitar& guitar() { return *gm().GuitarScript; }
  Zoki& zoki() { return *gm().Zoki->GetComponent<Zoki>(); }

  void Frame(float dt = kDt, int n = 1) {
    for (int i = 0; i < n; ++i) engine.RunFrame(dt);
  }

  /// Runs frames until the beat clock reaches `flag`; fails after a bar and a half of frames.
  void RunToFlag(std::int32_t flag, float dt = kDt) {
    for (int i = 0; i < 2000; ++i) {
      if (gm().NowBeatFlag == flag) return;
      engine.RunFrame(dt);
    }
    FAIL() << "the beat clock never reached " << flag;
  }
  /// Runs to the next change of the beat clock.
  void RunToNextStep(float dt = kDt) {
    const std::int32_t now = gm().NowBeatFlag;
    RunToFlag(now == 16 ? 1 : now + 1, dt);
  }

  /// Every walker in the scene (waiting or on the board), in creation order.
  std::vector<Enemy*> Walkers() {
    std::vector<Enemy*> out;
    for (GameObject* o : scene().objects()) {
      if (Enemy* e = o->GetComponent<Enemy>(); e && !o->destroyed()) out.push_back(e);
    }
    return out;
  }
  /// The walker created with this creation number, or null once it is gone.
  Enemy* WalkerByOrder(std::uint64_t order) {
    for (GameObject* o : scene().objects()) {
      if (o->order() == order) return o->GetComponent<Enemy>();
    }
    return nullptr;
  }

  /// Creates a walker of `kind` at the spawn point as the spawner does, marking its kind active,
  /// without the spawner's choice of kind. Returns its creation number.
  std::uint64_t PlaceWalker(std::int32_t kind) {
    GameManager& g = gm();
    GameObject& w = scene().Instantiate(*g.EnemyTemplate[static_cast<std::size_t>(kind - 1)], g.EnemyRepopPoint->position());
    w.SetParent(g.EnemyRepopPoint);
    g.EnemyActive[static_cast<std::size_t>(kind - 1)] = 1;
    return w.order();
  }

  /// Cues with this number played so far.
  int CountCue(std::int32_t cue) const {
    int n = 0;
    for (const CueEvent& c : cues) n += c.cue == cue ? 1 : 0;
    return n;
  }

  Image& CellImage(std::int32_t cell) { return *gm().Boxes[static_cast<std::size_t>(cell - 1)]->GetComponent<Image>(); }
  Vec3 CellWorld(std::int32_t cell) { return gm().Boxes[static_cast<std::size_t>(cell - 1)]->position(); }

  // The store, the settings and the services outlive the engine's scene.
  PrefStore prefs;
  GameSettings gameSettings;
  fixtures::GameServices services;
  std::vector<CueEvent> cues;
  Engine engine;
};

/// A colour's alpha as the 8-bit value it was set from.
inline int Alpha(const Image& img) { return static_cast<int>(img.color.a * 255.0f + 0.5f); }

}  // namespace zoki::board_test

// A game scene on an in-memory preference store, with every cue recorded.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/game_manager.hpp"
#include "game/zoki.hpp"
#include "game_services.hpp"
#include "platform/log.hpp"
#include "platform/storage/pref_store.hpp"
#include "scenes/game_scene.hpp"
#include "scenes/scenes.hpp"

namespace zoki::testing {

/// Collects log lines while it lives.
class LogCapture {
 public:
  LogCapture() {
    previous_ = SetLogSink([this](LogLevel, std::string_view m) { lines.emplace_back(m); });
  }
  ~LogCapture() { SetLogSink(previous_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  bool Contains(std::string_view part) const {
    for (const std::string& l : lines) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> lines;

 private:
  LogSink previous_;
};

struct Cue {
  std::int32_t number;
  double time;
};

class GameTest : public ::testing::Test {
 protected:
  GameTest() {
    services.Install(engine, prefs);
    onCue = [this](std::int32_t n, float volume) {
      cues.push_back({n, engine.time.time});
      volumes.push_back(volume);
    };
    services.onCue = [this](std::int32_t n, float volume) {
      if (onCue) onCue(n, volume);
    };
    RegisterScenes(engine, settings);
  }
  /// Saves to `store` from now on (before the scene loads).
  void UseStore(PrefStore& store) { services.Install(engine, store); }
  /// Loads the scene; stored entries and forced draws set before this count for start-up.
  void Load() { ASSERT_TRUE(engine.LoadSceneNow(kGameSceneName)); }
  GameManager& gm() { return *Obj("GameManager").GetComponent<GameManager>(); }
  GameObject& Obj(const std::string& name) {
    GameObject* o = engine.activeScene()->Find(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine.RunFrame(dt);
  }
  std::vector<std::int32_t> CueNumbers() const {
    std::vector<std::int32_t> out;
    for (const Cue& c : cues) out.push_back(c.number);
    return out;
  }
  /// Leaves the title and runs the wipe to its end.
  void LeaveTitle() {
    gm().TitleClick();
    Frames(120);
  }

  // The store, the settings and the services outlive the engine's scene.
  PrefStore prefs;
  GameSettings settings;
  fixtures::GameServices services;
  /// Told of every cue played; by default it records the cue, its time and its volume.
  std::function<void(std::int32_t cue, float volume)> onCue;
  std::vector<Cue> cues;
  std::vector<float> volumes;  // the volume of each recorded cue
  Engine engine;
};

}  // namespace zoki::testing

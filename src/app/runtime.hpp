// Everything a running game needs under the engine, put together once: the preference store,
// the background task runner, the sound system with its output, and the game scene's services.
// The headless driver and the window program both stand on it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/options.hpp"
#include "platform/ad_sdk/ad_sdk.hpp"
#include "platform/ad_sdk/scene_presenter.hpp"
#include "platform/audio/audio_device.hpp"
#include "platform/audio/audio_engine.hpp"
#include "platform/audio/mixer.hpp"
#include "platform/audio/sound_source.hpp"
#include "platform/engine/engine.hpp"
#include "platform/storage/pref_store.hpp"
#include "platform/tasks.hpp"
#include "scenes/game_scene.hpp"

namespace zoki {

struct RuntimeConfig {
  std::string dataDir;            // holds the preference store
  std::string assetDir;           // holds the sound bank and pictures
  std::string bankOverride;       // --bank FILE
  std::string audioOut;           // render the sound into this WAV file (headless)
  std::optional<std::uint64_t> seed;
  bool threadedTasks = false;     // background work on a thread (window) or inline (headless, exact)
  GameSettings settings;          // the build's settings, loaded from the settings file
  bool stepTiming = true;         // step cues on their step's own time
};

/// The runtime's configuration from the command line: folders, bank, sound output, seed, and the
/// settings file (`--config`, environment overrides on top).
RuntimeConfig ConfigFromOptions(const Options& options, const std::string& argv0);

/// A throwaway data folder for runs whose scores are not a player's (the demo, autoplay): made
/// on demand, removed with this object.
class ScratchDataDir {
 public:
  ScratchDataDir() = default;
  ~ScratchDataDir();
  ScratchDataDir(const ScratchDataDir&) = delete;
  ScratchDataDir& operator=(const ScratchDataDir&) = delete;
  /// Makes the folder; empty (and logged) when it cannot.
  const std::string& Make();

 private:
  std::string path_;
};

class Runtime {
 public:
  explicit Runtime(const RuntimeConfig& config);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  /// Loads the game scene now (constructors, then start-ups).
  bool LoadGame();
  /// One frame of dt seconds; offline sound output follows the clock.
  void Frame(float dt);
  /// Renders the sound up to the clock and closes the output.
  void Finish();

  /// The file the preference store lives in, inside the data folder.
  static std::string PrefsPath(const std::string& dataDir);

  Engine engine;
  PrefStore prefs;
  std::unique_ptr<TaskRunner> tasks;
  audio::Mixer mixer;
  audio::AudioEngine audio;
  audio::SoundSource se;
  std::unique_ptr<audio::AudioDevice> device;
  ads::AdSdk ads;
  ads::ScenePresenter adPresenter;
  GameSceneServices services;

 private:
  bool finished_ = false;
};

}  // namespace zoki

// Everything a running game needs under the engine, put together once: the services record (the
// background task runner, the preference store, the sound system with its output, the advert
// SDK, the address opener, web requests, the screen capture) and every scene, registered by name. The headless driver
// and the window program both stand on it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/options.hpp"
#include "platform/ad_sdk/ad_sdk.hpp"
#include "platform/ad_sdk/scene_presenter.hpp"
#include "platform/audio/audio_device.hpp"
#include "platform/audio/audio_engine.hpp"
#include "platform/audio/mixer.hpp"
#include "platform/backend_sdk/backend.hpp"
#include "platform/engine/engine.hpp"
#include "platform/picture/picture.hpp"
#include "platform/leaderboard/leaderboard.hpp"
#include "platform/leaderboard/ranking_screen.hpp"
#include "platform/services/services.hpp"
#include "platform/storage/pref_store.hpp"
#include "platform/tasks.hpp"
#include "platform/web/http.hpp"
#include "platform/web/open_url.hpp"
#include "replay/recorder.hpp"
#include "scenes/game_scene.hpp"

namespace zoki {

struct RuntimeConfig {
  std::string dataDir;            // holds the preference store
  std::string assetDir;           // holds the sound bank and pictures
  std::string bankOverride;       // --bank FILE
  std::string audioOut;           // render the sound into this WAV file (headless)
  std::optional<std::uint64_t> seed;
  bool threadedTasks = false;     // background work on threads (window) or inline (headless, exact)
  bool openUrls = false;          // addresses go to the system's browser (window); else nowhere
  GameSettings settings;          // the build's settings, loaded from the settings file
  bool stepTiming = true;         // step cues on their step's own time
  bool recordReplays = true;      // every run's replay goes to the data folder's replays/
  /// Where the data folder's files live when not in the data folder (the browser's storage):
  /// the storage for the file of that name ("prefs.txt", "session.json", …).
  std::function<std::unique_ptr<TextStorage>(const std::string& name)> storage;
  /// The web client when not the build's own (the browser's fetch).
  std::function<std::unique_ptr<http::HttpClient>(TaskRunner& tasks)> http;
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

  /// Loads the named scene now (constructors, then start-ups); false (logged) for a name no scene
  /// has.
  bool LoadScene(std::string_view name);
  /// One frame of dt seconds; offline sound output follows the clock.
  void Frame(float dt);
  /// Renders the sound up to the clock and closes the output.
  void Finish();

  /// Plays a replay in place of the game from the next frame on, at its recorded frame times
  /// (the frames given to Frame pace it), holds its last frame a moment, then loads the game
  /// scene again. False, logged, for a file that is no replay this game can play.
  bool Watch(const std::string& replayFile);
  bool Watching() const { return watching_ != nullptr; }

  /// The data folder's files: the preference store; the backend's session, this device's id and
  /// the scores waiting to be sent; the embedded default's database.
  static constexpr const char* kPrefsFile = "prefs.txt";
  static constexpr const char* kSessionFile = "session.json";
  static constexpr const char* kDeviceIdFile = "device-id.json";
  static constexpr const char* kWaitingScoresFile = "waiting-scores.txt";
  static std::string PrefsPath(const std::string& dataDir) { return dataDir + "/" + kPrefsFile; }
  static std::string EmbeddedBackendPath(const std::string& dataDir) { return dataDir + "/backend.db"; }

  /// The services record the engine and every scene use.
  const Services& services() const { return engine.services(); }
  /// Puts in another record (the headless driver's printing audio and address opener); before a
  /// scene loads, and what it points at must outlive the runtime's scenes.
  void SetServices(const Services& services) { engine.SetServices(services); }

  Engine engine;
  /// Records every run; its files go to the data folder's replays/ (docs/replay.md). It stands
  /// between the game and the adverts, so it outlives them.
  replay::Recorder recorder;
  GameSettings settings;
  PrefStore prefs;
  std::unique_ptr<TaskRunner> tasks;
  audio::Mixer mixer;
  audio::AudioEngine audio;
  std::unique_ptr<audio::AudioDevice> device;
  ads::AdSdk ads;
  ads::ScenePresenter adPresenter;
  web::SystemUrlOpener systemUrls;
  web::NullUrlOpener noUrls;
  /// Web requests: libcurl on the desktop and headless, fetch in the page.
  std::unique_ptr<http::HttpClient> http;
  /// No screen capture or JPEG encoder of its own: the window and the headless program put in
  /// their binding's (SetServices).
  picture::NullScreenCapture noCapture;
  picture::NullJpegEncoder noJpeg;
  /// Accounts and records: HTTP to the configured zoki-server, else the embedded default.
  std::unique_ptr<backend::Backend> backend;
  leaderboard::RankingScreen rankingScreen;
  leaderboard::Leaderboard leaderboard;

 private:
  void WatchFrame(float dt);

  bool finished_ = false;
  struct WatchedRun;
  std::unique_ptr<WatchedRun> watching_;
  std::string toWatch_;
  float fittedW_ = -1.0f;  // the screen size the advert views were last fitted to
  float fittedH_ = -1.0f;
  float fittedView_ = -1.0f;
};

}  // namespace zoki

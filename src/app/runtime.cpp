#include "app/runtime.hpp"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <algorithm>
#include <thread>

#include "app/settings.hpp"
#include "platform/log.hpp"
#include "platform/audio/null_device.hpp"
#include "platform/audio/wav_file_device.hpp"
#include "platform/storage/durable_file.hpp"
#include "replay/player.hpp"
#include "scenes/scenes.hpp"
#include "platform/backend_sdk/http_transport.hpp"
#ifndef __EMSCRIPTEN__
#include "platform/backend_sdk/in_process/in_process_transport.hpp"
#include "platform/curl/curl_http_client.hpp"
#endif

namespace zoki {

namespace {
constexpr std::int64_t kLatencyFrames = 2400;  // 50 ms at 48 kHz

std::unique_ptr<TaskRunner> MakeTasks(bool threaded) {
  if (!threaded) return std::make_unique<InlineTaskRunner>();
  // A few workers, so the pictures of the first frame decode side by side while the bank loads.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::make_unique<ThreadTaskRunner>(std::clamp(cores - 1u, 1u, 3u));
}
std::unique_ptr<http::HttpClient> MakeHttp(const RuntimeConfig& config, TaskRunner& tasks) {
  if (config.http) return config.http(tasks);
#ifdef __EMSCRIPTEN__
  return std::make_unique<http::NullHttpClient>(tasks);
#else
  return std::make_unique<http::CurlHttpClient>(tasks);
#endif
}
// A file of the data folder, or where the configuration keeps it instead.
std::unique_ptr<TextStorage> DataFile(const RuntimeConfig& config, const char* name, unsigned mode = 0644) {
  if (config.storage) return config.storage(name);
  return std::make_unique<DurableFile>(config.dataDir + "/" + name, mode);
}
// The backend: the configured server over HTTP, or the embedded default in the data folder.
std::unique_ptr<backend::Backend> MakeBackend(const RuntimeConfig& config, TaskRunner& tasks, http::HttpClient& http) {
  std::unique_ptr<backend::Transport> transport;
  const std::string& url = config.settings.backendUrl;
  if (!url.empty()) {
    if (!web::IsWebAddress(url)) LogError("backend.url is not an http or https address; every backend request will fail");
    transport = std::make_unique<backend::HttpTransport>(http, url);
  } else {
#ifdef __EMSCRIPTEN__
    transport = std::make_unique<backend::NullTransport>(tasks);
#else
    transport = std::make_unique<backend::InProcessTransport>(tasks, Runtime::EmbeddedBackendPath(config.dataDir));
#endif
  }
  // The session and the device id are the player's secrets: readable by their owner only.
  return std::make_unique<backend::Backend>(tasks, std::move(transport),
                                            DataFile(config, Runtime::kSessionFile, 0600),
                                            DataFile(config, Runtime::kDeviceIdFile, 0600));
}

PrefStore MakePrefs(const RuntimeConfig& config) {
  if (config.storage) return PrefStore(config.storage(Runtime::kPrefsFile));
  return PrefStore(Runtime::PrefsPath(config.dataDir));
}
}  // namespace

RuntimeConfig ConfigFromOptions(const Options& o, const std::string& argv0) {
  RuntimeConfig config;
  config.dataDir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
  config.assetDir = FindAssetDir(o.assetDir, argv0);
  config.bankOverride = o.bank;
  config.audioOut = o.audioOut;
  config.seed = o.seed;
  config.stepTiming = o.stepTiming;
  LoadSettings(o.config, config.settings);
  if (o.backend) config.settings.backendUrl = *o.backend;
  return config;
}

ScratchDataDir::~ScratchDataDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

const std::string& ScratchDataDir::Make() {
  if (!path_.empty()) return path_;
  std::string pattern = (std::filesystem::temp_directory_path() / "zoki-scratch-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    LogError("cannot make a scratch data folder: " + std::string(std::strerror(errno)));
    return path_;
  }
  path_ = pattern;
  return path_;
}

Runtime::Runtime(const RuntimeConfig& config)
    : recorder(engine, config.recordReplays ? config.dataDir : std::string{}),
      settings(config.settings),
      prefs(MakePrefs(config)),
      tasks(MakeTasks(config.threadedTasks)),
      audio(*tasks, mixer),
      ads(ads::ProviderConfig{config.settings.adsEnabled, config.settings.adDelay, config.settings.adCountdown}, *tasks),
      adPresenter(engine, ads),
      http(MakeHttp(config, *tasks)),
      backend(MakeBackend(config, *tasks, *http)),
      rankingScreen(engine),
      leaderboard(*backend, DataFile(config, kWaitingScoresFile), rankingScreen) {
  prefs.Load();
  Services services;
  services.tasks = tasks.get();
  services.prefs = &prefs;
  services.audio = &audio;
  services.ads = &ads;
  services.urls = config.openUrls ? static_cast<web::UrlOpener*>(&systemUrls) : &noUrls;
  services.http = http.get();
  services.capture = &noCapture;
  services.jpeg = &noJpeg;
  services.backend = backend.get();
  services.leaderboard = &leaderboard;
  services.ads = &recorder.Adverts(ads);
  services.runs = &recorder;
  engine.SetServices(services);
  engine.tap = &recorder;
  if (config.seed) engine.random.Seed(*config.seed);

  // One fixed latency between the clock and the sound: room for cues that belong to a step the
  // frame ran past (they start up to a step earlier than the clock) and for a device buffer.
  audio.SetLatencyFrames(kLatencyFrames);
  audio.SetBankDirectory(config.assetDir);
  if (!config.bankOverride.empty()) audio.SetBankOverride(config.bankOverride);
  if (!config.audioOut.empty()) {
    device = std::make_unique<audio::WavFileDevice>(mixer, config.audioOut);
  } else {
    device = std::make_unique<audio::NullDevice>(mixer);
  }
  audio.SetStepTiming(config.stepTiming);
  engine.onClock = [this](double t) { audio.SetClock(t); };

  ads.SetPresenter(&adPresenter);
  RegisterScenes(engine, settings);

  // Scores go to the boards with the replay of the best run on their difficulty; a run of the
  // board's top can be watched.
  leaderboard.SetReplays(
      [dir = config.dataDir](int board) {
        std::string error;
        return replay::ReadReplayFile(replay::BestReplayPath(dir, board), error).value_or(std::string{});
      },
      [this](const std::string& file) { toWatch_ = file; });

  // The kept session comes back (checked with the backend in the background), and scores that
  // could not be sent before go now.
  backend->Restore();
  leaderboard.SendWaitingScores();
}

// A replay being watched: the file, its player, and how far the real clock is ahead of it.
struct Runtime::WatchedRun {
  replay::Replay replay;
  std::unique_ptr<replay::Player> player;
  double ahead = 0.0;
  double holdLeft = kHoldSeconds;
  FrameInput quiet;
  static constexpr double kHoldSeconds = 3.0;
};

Runtime::~Runtime() {
  watching_.reset();
  Finish();
  // The scene's components hold adverts and sounds: they go before the services they use.
  engine.UnloadScene();
}

bool Runtime::LoadScene(std::string_view name) { return engine.LoadSceneNow(name); }

bool Runtime::Watch(const std::string& replayFile) {
  std::string error;
  auto watching = std::make_unique<WatchedRun>();
  std::optional<replay::Replay> replay = replay::OpenReplay(replayFile, error);
  if (!replay) {
    LogWarning("this replay cannot be played: " + error);
    return false;
  }
  watching->replay = std::move(*replay);
  watching_.reset();
  watching->player = std::make_unique<replay::Player>(engine, watching->replay);
  if (!watching->player->Begin(error)) {
    LogWarning("this replay cannot be played: " + error);
    watching->player.reset();
    engine.LoadSceneNow(kGameSceneName);
    return false;
  }
  watching_ = std::move(watching);
  return true;
}

void Runtime::WatchFrame(float dt) {
  WatchedRun& w = *watching_;
  w.ahead += static_cast<double>(dt);
  // The recorded frames that the real time given covers, a few at most in one turn.
  for (int n = 0; n < 4; ++n) {
    const std::optional<float> next = w.player->NextFrameSeconds();
    if (!next) break;
    if (w.ahead < static_cast<double>(*next)) return;
    w.ahead -= static_cast<double>(*next);
    w.player->Step([this](float recorded) {
      ads.Tick(engine.time.programTime + static_cast<double>(recorded));
      engine.RunFrame(recorded);
      device->RenderUntil(engine.time.programTime);
    });
  }
  if (w.player->NextFrameSeconds()) return;
  // Over: the last frame stays a moment (drawn again, nothing moving, the player's presses
  // ignored), then the game comes back.
  w.holdLeft -= static_cast<double>(dt);
  if (w.holdLeft > 0.0) {
    engine.playback = &w.quiet;
    engine.RunFrame(0.0f);
    engine.playback = nullptr;
    return;
  }
  w.player->End();
  watching_.reset();
  engine.LoadSceneNow(kGameSceneName);
}

void Runtime::Frame(float dt) {
  if (!toWatch_.empty()) Watch(std::exchange(toWatch_, {}));
  if (watching_) return WatchFrame(dt);
  // The advert provider catches up with this frame's clock first; what it hands over to the
  // frame thread comes in with the frame's task replies, before the frame's own steps.
  ads.Tick(engine.time.programTime + static_cast<double>(dt));
  engine.RunFrame(dt);
  // The screen changed shape (a resize, a phone turned) and the scene's layout has followed it
  // in this frame: the SDK's views follow them both.
  const Scene* scene = engine.activeScene();
  const float view = scene && scene->mainCamera ? scene->mainCamera->orthographicSize : 0.0f;
  if (engine.screenWidth != fittedW_ || engine.screenHeight != fittedH_ || view != fittedView_) {
    fittedW_ = engine.screenWidth;
    fittedH_ = engine.screenHeight;
    fittedView_ = view;
    adPresenter.FitToScreen();
  }
  device->RenderUntil(engine.time.programTime);
}

void Runtime::Finish() {
  if (finished_) return;
  finished_ = true;
  device->RenderUntil(engine.time.programTime);
  device->Close();
}

}  // namespace zoki

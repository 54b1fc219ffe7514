// The page's program. The page's script (page/zoki-page.js) loads it, puts the sound bank (and
// the page's settings file, when the host serves one) into its memory file system and calls
// these entry points:
//
//   zoki_start(args, buffer)  the game in the page's canvas, driven by the animation callback
//   zoki_headless_begin(args, text), zoki_headless_step(), zoki_headless_in_flight(),
//   zoki_headless_wait_seconds()
//                             the headless driver on a script, on a fresh store, run in steps so
//                             that a `net wait` waits back in the page's event loop, where web
//                             answers come in; what it prints goes to standard output, which the
//                             page collects
//   zoki_autoplay(args)       autoplay, the same way
//   zoki_state(), zoki_point_of(name)
//                             the live game's state as the driver's `print` gives it, and where
//                             on the page an object is, for the page's tests
//   zoki_text_typed(text), zoki_text_backspace()
//                             what the page's text entry (the phone's keyboard, an input method)
//                             typed into the focused text field
//   zoki_screenshot(size), zoki_open(url)
//                             the picture a score post takes (JPEG), and an address opened as the
//                             game's links are, for the page's tests
//   zoki_web_request(...)     one request through the game's web client, answered to the page
//                             (for the page's tests of the client)
//
// `args` is a command line as the desktop program takes it, one word a line, read by the same
// parser, so `--seed 3 --screen 1280x720` means here what it means there.
//
// The page is served by the zoki-server that is also its backend and image host, so both default
// to the page's own origin; the page's settings file (`--config`) may name others.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay.hpp"
#include "app/bot.hpp"
#include "app/headless.hpp"
#include "app/options.hpp"
#include "app/run_loop.hpp"
#include "app/runtime.hpp"
#include "app/state_json.hpp"
#include "app/settings.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/browser/canvas_pictures.hpp"
#include "platform/browser/canvas_renderer.hpp"
#include "platform/browser/fetch_http_client.hpp"
#include "platform/browser/page_input.hpp"
#include "platform/browser/page_storage.hpp"
#include "platform/browser/web_audio_device.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"

extern "C" {
// library_zoki.js
void zoki_log(int level, const char* line);
void zoki_open_url(const char* url);
void zoki_web_answered(int id, int status, const char* body, const char* error);
char* zoki_page_origin();
void zoki_text_fields(const float* spots, int count);
void zoki_files_changed();
void zoki_cue_played(int cue, double frameMs);
}

namespace zoki::browser {

namespace {

constexpr const char* kAssetDir = "/assets";
// The data folder's files live in the page's storage under this prefix and their names
// ("zoki/data/prefs.txt", where earlier builds of the page kept the saved progress too).
constexpr const char* kStoragePrefix = "zoki/data/";
// The data folder itself, for the files that are no texts (the replays/ folder): the page mounts
// its IndexedDB there before the game starts (zoki-page.js).
constexpr const char* kDataDir = "/zoki-data";
constexpr const char* kCanvas = "#zoki-canvas";
// As in the desktop's autoplay: after this many bars the bot walks into a walker.
constexpr int kBotBarCap = 2000;

std::optional<Options> ParseArgs(const char* text, std::string& error) {
  std::vector<std::string> args{"/zoki"};
  std::istringstream in(text ? text : "");
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) args.push_back(line);
  }
  return ParseOptions(args, error);
}

std::string PageOrigin() {
  char* origin = zoki_page_origin();
  if (!origin) return {};
  std::string text(origin);
  std::free(origin);
  return text;
}

// The runtime's configuration in the page: the program's options and the page's settings file
// on top of the page's own defaults, web requests over fetch.
RuntimeConfig PageConfig(Options o) {
  if (o.assetDir.empty()) o.assetDir = kAssetDir;
  const std::string settingsFile = o.config;
  o.config.clear();
  RuntimeConfig config = ConfigFromOptions(o, "/zoki");
  const std::string origin = PageOrigin();
  config.settings.backendUrl = origin;
  config.settings.shareUploadUrl = origin;
  if (!settingsFile.empty()) LoadSettings(settingsFile, config.settings);
  if (o.backend) config.settings.backendUrl = *o.backend;
  config.http = [](TaskRunner& tasks) { return std::make_unique<FetchHttpClient>(tasks); };
  return config;
}

// Links go to a new tab that cannot reach back into the game's page.
class PageUrlOpener final : public web::UrlOpener {
 public:
  void Open(const std::string& url) override { zoki_open_url(url.c_str()); }
};

struct Game;

// The page under the run loop: the input gathered since the last frame goes in; the canvas shows
// what was drawn once the animation callback returns, so there is nothing to present.
class PageHost final : public RunLoop::Host {
 public:
  explicit PageHost(Game& game) : game_(game) {}
  bool Pump(Engine& engine) override;
  void Present() override;

 private:
  /// Tells the page where the frame drew text fields, when that changed.
  void ReportFields();
  Game& game_;
  std::vector<float> fields_;
  bool reported_ = false;
};

// The game in the page: everything the frame loop needs, alive as long as the page.
struct Game {
  explicit Game(const RuntimeConfig& config)
      : runtime(config),
        input(runtime.engine, kCanvas),
        audio(runtime.audio, [this](int cue, float) { OnCue(cue); }),
        host(*this),
        loop(runtime, host) {}

  void OnCue(int cue) {
    // The figure for the sound's latency: from this frame's start to when the cue is heard.
    double heard = 0.0;
    if (sound && sound->HeardAtMs(runtime.audio.FrameAt(runtime.audio.Clock()), heard)) cueLatencyMs = heard - lastMs;
    zoki_cue_played(cue, lastMs);
  }

  Runtime runtime;
  PageInput input;
  CanvasRenderer renderer;
  PageUrlOpener urls;
  PageCanvasCapture capture;
  CanvasJpegEncoder jpeg;
  audio::ObservedAudio audio;
  PageHost host;
  RunLoop loop;
  WebAudioDevice* sound = nullptr;
  double lastMs = -1.0;
  // `--autoplay` in the page: the bot plays the live game (a demo, and the sound timing check).
  std::unique_ptr<AutoPlayer> bot;
  // The figures of the page (zoki_figure).
  double firstFrameMs = -1.0;
  double frameWorkMs = 0.0;
  double cueLatencyMs = -1.0;
};

bool PageHost::Pump(Engine&) {
  game_.input.BeforeFrame();
  if (game_.bot) game_.bot->BeforeFrame();
  return true;
}

void PageHost::Present() {
  if (game_.bot) game_.bot->AfterFrame();
  ReportFields();
}

void PageHost::ReportFields() {
  // In CSS pixels of the canvas: x, y, width, height, focused, password, field after field.
  const double k = game_.input.scale();
  std::vector<float> spots;
  for (const CanvasRenderer::FieldSpot& f : game_.renderer.fields()) {
    spots.insert(spots.end(), {static_cast<float>(f.box.x / k), static_cast<float>(f.box.y / k),
                               static_cast<float>(f.box.w / k), static_cast<float>(f.box.h / k),
                               f.focused ? 1.0f : 0.0f, f.password ? 1.0f : 0.0f});
  }
  if (reported_ && spots == fields_) return;
  reported_ = true;
  fields_ = std::move(spots);
  zoki_text_fields(fields_.data(), static_cast<int>(fields_.size() / 6));
}

Game* game = nullptr;

// A headless run in the page: a fresh store (unless one is named), the page's configuration, the
// canvas renderer for `shot` and the score post's screenshot.
struct HeadlessRun {
  HeadlessRun(Options o, const std::string& script) : config(Configure(o, scratch)), runtime(config), driver(runtime, stdout),
                                                      capture(runtime.engine) {
    runtime.engine.screenWidth = static_cast<float>(o.screenWidth);
    runtime.engine.screenHeight = static_cast<float>(o.screenHeight);
    Services services = runtime.services();
    services.capture = &capture;
    services.jpeg = &jpeg;
    runtime.SetServices(services);
    driver.takeShot = [this](const std::string& path, std::string& why) {
      const Scene* scene = runtime.engine.activeScene();
      if (!scene) {
        why = "no scene to take a picture of";
        return false;
      }
      if (!renderer.Shot(*scene, static_cast<int>(runtime.engine.screenWidth), static_cast<int>(runtime.engine.screenHeight),
                         path)) {
        why = "the page could not draw the picture";
        return false;
      }
      return true;
    };
    driver.Begin(script, "standard input");
  }

  static RuntimeConfig Configure(const Options& o, ScratchDataDir& scratch) {
    RuntimeConfig config = PageConfig(o);
    if (o.dataDir.empty()) config.dataDir = scratch.Make();
    return config;
  }

  ScratchDataDir scratch;
  RuntimeConfig config;
  Runtime runtime;
  HeadlessDriver driver;
  OffscreenCanvasCapture capture;
  CanvasJpegEncoder jpeg;
  CanvasRenderer renderer;
};
std::unique_ptr<HeadlessRun> headless;

EM_BOOL Tick(double ms, void*) {
  Game& g = *game;
  g.lastMs = ms;
  const double begin = emscripten_get_now();
  // The frames run on the sound's clock once it plays, on the page's until then.
  g.loop.Frame(g.sound ? g.sound->ClockSeconds(ms) : ms / 1000.0);
  g.frameWorkMs = emscripten_get_now() - begin;
  if (g.firstFrameMs < 0.0) g.firstFrameMs = emscripten_get_now();
  return EM_TRUE;
}

}  // namespace

}  // namespace zoki::browser

using namespace zoki;
using namespace zoki::browser;

extern "C" {

EMSCRIPTEN_KEEPALIVE int zoki_start(const char* argsText, int audioBufferFrames) {
  if (game) return 0;
  std::string error;
  std::optional<Options> o = ParseArgs(argsText, error);
  if (!o) {
    LogError(error);
    return 2;
  }
  RuntimeConfig config = PageConfig(*o);
  if (o->dataDir.empty()) {
    // The text files in local storage; the folder itself (the replays) is the page's IndexedDB.
    config.dataDir = kDataDir;
    config.storage = [](const std::string& name) { return std::make_unique<PageStorage>(kStoragePrefix + name); };
  }
  config.audioOut.clear();
  game = new Game(config);
  Game& g = *game;
  Services services = g.runtime.services();
  services.audio = &g.audio;
  services.urls = &g.urls;
  services.capture = &g.capture;
  services.jpeg = &g.jpeg;
  g.runtime.SetServices(services);
  g.runtime.recorder.onFinished = [](const replay::Replay&, bool saved) {
    if (saved) zoki_files_changed();
  };
  if (auto device = WebAudioDevice::Open(g.runtime.mixer, g.runtime.audio,
                                         audioBufferFrames > 0 ? audioBufferFrames : WebAudioDevice::kDefaultBufferFrames)) {
    g.sound = device.get();
    g.runtime.device = std::move(device);
  } else {
    LogInfo("no Web Audio in this browser; playing silently");
  }
  Engine& engine = g.runtime.engine;
  engine.draw = [&g](Scene& scene) { g.renderer.Draw(scene, g.runtime.engine.screenWidth, g.runtime.engine.screenHeight); };
  if (!g.runtime.LoadScene(kGameSceneName)) return 1;
  if (o->autoplay) {
    BotConfig bot;
    bot.seed = o->seed.value_or(1);
    g.bot = std::make_unique<AutoPlayer>(engine, bot, kBotBarCap);
  }
  emscripten_request_animation_frame_loop(Tick, nullptr);
  return 0;
}

/// Starts the headless driver on `script`: 0, then zoki_headless_step until it gives the exit
/// status; else the status (2) of a command line it cannot run.
EMSCRIPTEN_KEEPALIVE int zoki_headless_begin(const char* argsText, const char* script) {
  headless.reset();
  std::string error;
  std::optional<Options> o = ParseArgs(argsText, error);
  if (!o || !o->headless || o->script != "-") {
    LogError(o ? std::string("the page runs scripts given as text: --headless --script -") : error);
    return 2;
  }
  headless = std::make_unique<HeadlessRun>(*o, script ? script : "");
  return 0;
}

/// Runs the script on: its exit status (0, 1, 2) at its end, or -1 while a `net wait` waits for
/// requests under way (call it again once zoki_headless_in_flight() is 0 or
/// zoki_headless_wait_seconds() have passed).
EMSCRIPTEN_KEEPALIVE int zoki_headless_step() {
  if (!headless) return 2;
  const int status = headless->driver.Step();
  if (status != HeadlessDriver::kWaitingForNet) headless.reset();
  std::fflush(stdout);
  return status;
}

EMSCRIPTEN_KEEPALIVE int zoki_headless_in_flight() { return headless ? headless->driver.InFlight() : 0; }

EMSCRIPTEN_KEEPALIVE double zoki_headless_wait_seconds() { return headless ? headless->driver.NetWaitSeconds() : 0.0; }

EMSCRIPTEN_KEEPALIVE int zoki_autoplay(const char* argsText) {
  std::string error;
  std::optional<Options> o = ParseArgs(argsText, error);
  if (!o || !o->autoplay) {
    LogError(o ? std::string("autoplay needs --autoplay") : error);
    return 2;
  }
  if (o->assetDir.empty()) o->assetDir = kAssetDir;
  const int status = RunAutoplay(*o, "/zoki");
  std::fflush(stdout);
  return status;
}

/// The live game's state, as the headless driver's `print` writes it (without "state ").
EMSCRIPTEN_KEEPALIVE const char* zoki_state() {
  static std::string text;
  if (!game) return "";
  Json state = StateJson(game->runtime.engine);
  AddAdverts(state, game->runtime.ads);
  text = state.dump();
  return text.c_str();
}

/// Where the page shows the object `name` (the centre of its collider or picture), in CSS pixels
/// of the canvas, as "x y"; empty when there is no such object.
EMSCRIPTEN_KEEPALIVE const char* zoki_point_of(const char* name) {
  static std::string text;
  text.clear();
  if (!game || !game->runtime.engine.activeScene()) return "";
  Engine& e = game->runtime.engine;
  Scene& scene = *e.activeScene();
  GameObject* o = scene.Find(name ? name : "");
  if (!o || !scene.mainCamera) return "";
  Vec2 world{o->position().x, o->position().y};
  if (auto* col = o->GetComponent<Collider2D>()) {
    world = {col->WorldRect().cx, col->WorldRect().cy};
  } else if (auto* img = o->GetComponent<Image>()) {
    world = {img->WorldRect().cx, img->WorldRect().cy};
  }
  const Vec2 px = scene.mainCamera->WorldToScreen(world, e.screenWidth, e.screenHeight);
  const double k = game->input.scale();
  text = std::to_string(px.x / k) + " " + std::to_string(px.y / k);
  return text.c_str();
}

/// Text the page's text entry took (the phone's keyboard, an input method), for the focused field.
EMSCRIPTEN_KEEPALIVE void zoki_text_typed(const char* text) {
  if (!game || !text || !*text || !IsValidUtf8(text)) return;
  game->input.Typed(text);
}

/// The text entry's delete key (a phone's keyboard sends no key event for it).
EMSCRIPTEN_KEEPALIVE void zoki_text_backspace() {
  if (!game) return;
  game->input.Backspace();
}

/// The picture a score post takes now, through the game's own capture and JPEG encoder: JPEG
/// bytes (*size of them), good until the next call; null without one.
EMSCRIPTEN_KEEPALIVE const char* zoki_screenshot(int* size) {
  static std::string jpeg;
  *size = 0;
  if (!game) return nullptr;
  picture::Picture shot;
  std::string error;
  jpeg.clear();
  if (!game->capture.Capture(shot, error) || !game->jpeg.Encode(shot, 75, jpeg, error)) {
    LogError("screenshot: " + error);
    return nullptr;
  }
  *size = static_cast<int>(jpeg.size());
  return jpeg.data();
}

/// Opens an address as the game's links do (for the page's tests of links that come late).
EMSCRIPTEN_KEEPALIVE void zoki_open(const char* url) {
  if (game && url) game->urls.Open(url);
}

/// Sends one request through the game's web client; its answer goes to the page's
/// zoki_web_answered(id, status, body, error) at a later frame's first step.
EMSCRIPTEN_KEEPALIVE void zoki_web_request(int id, const char* method, const char* url, const char* body) {
  if (!game) return;
  http::Request request;
  request.method = method ? method : "GET";
  request.url = url ? url : "";
  request.body = body ? body : "";
  if (!request.body.empty()) request.headers.emplace_back("Content-Type", "application/json");
  game->runtime.http->Send(std::move(request), [id](http::Response r) {
    zoki_web_answered(id, r.status, r.body.c_str(), r.error.c_str());
  });
}

/// The page's figures: ms of the first frame (page clock), the last frame's work in ms, the last
/// cue's latency in ms (negative before any), the sound's stated latency in ms, the sound clock's
/// drift from the game clock in ms, how often the two were lined up anew at once, how far ahead
/// of the mixed sound a cue played now starts (ms; below zero it starts late), and how often the
/// latency grew after the stream settled, the worklet's queue in frames, and 1 once the stream
/// has settled.
EMSCRIPTEN_KEEPALIVE double zoki_figure(int which) {
  if (!game) return -1.0;
  switch (which) {
    case 0: return game->firstFrameMs;
    case 1: return game->frameWorkMs;
    case 2: return game->cueLatencyMs;
    case 3:
      return game->sound && game->sound->running()
                 ? static_cast<double>(game->sound->latencyFrames()) * 1000.0 / game->runtime.mixer.OutputRate()
                 : -1.0;
    case 4: return game->sound ? game->sound->aligner().drift() * 1000.0 / game->runtime.mixer.OutputRate() : 0.0;
    case 5: return game->sound ? game->sound->aligner().snaps() : 0.0;
    case 7: return game->sound ? game->sound->latencyChanges() : 0.0;
    case 8: return game->sound ? game->sound->queueFrames() : 0.0;
    case 9: return game->sound && game->sound->settled() ? 1.0 : 0.0;
    case 6:
      return static_cast<double>(game->runtime.audio.FrameAt(game->runtime.audio.Clock()) - game->runtime.mixer.Position()) *
             1000.0 / game->runtime.mixer.OutputRate();
    default: return -1.0;
  }
}

}  // extern "C"

int main() {
  // Log lines go to the browser's console at their level.
  SetLogSink([](LogLevel level, std::string_view message) {
    const std::string line = "zoki: " + std::string(message);
    zoki_log(static_cast<int>(level), line.c_str());
  });
  return 0;
}

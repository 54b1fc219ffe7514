#include "app/window.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "app/run_loop.hpp"
#include "app/runtime.hpp"
#include "platform/log.hpp"
#include "platform/sdl/desktop_window.hpp"
#include "platform/sdl/offscreen_shot.hpp"
#include "platform/sdl/scene_renderer.hpp"
#include "platform/sdl/screen_pictures.hpp"
#include "platform/sdl/sdl_audio_device.hpp"
#include "platform/sdl/sdl_system.hpp"
#include "replay/player.hpp"
#include "replay/recorder.hpp"

namespace zoki {

namespace {

// Taken before main() runs, for the start-up figure.
const auto kProgramStart = std::chrono::steady_clock::now();

bool HaveDisplay(std::string& why) {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  // An explicit SDL video driver (offscreen, kmsdrm, …) is SDL's to judge.
  if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER")) return true;
  why = "DISPLAY and WAYLAND_DISPLAY are not set";
  return false;
}

double MsSinceStart() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProgramStart).count();
}

struct Timing {
  bool report = false;
  std::string phases;  // "name=ms " for each step of start-up
  void Phase(const char* name) {
    if (!report) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s=%.1f ", name, MsSinceStart());
    phases += buf;
  }
  double firstPresentMs = -1.0;
  long long firstPresentUnixNs = 0;
  std::vector<float> frameMs;
};

void Report(const Timing& t) {
  if (!t.report) return;
  std::vector<float> ms = t.frameMs;
  float median = 0.0f;
  if (!ms.empty()) {
    std::nth_element(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(ms.size() / 2), ms.end());
    median = ms[ms.size() / 2];
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::fprintf(stderr, "zoki: timing: start-up ms %s\n", t.phases.c_str());
  std::fprintf(stderr,
               "zoki: timing: first-present-ms=%.1f first-present-unix-ns=%lld frames=%zu median-frame-ms=%.2f "
               "peak-rss-kb=%ld\n",
               t.firstPresentMs, t.firstPresentUnixNs, t.frameMs.size(), static_cast<double>(median),
               usage.ru_maxrss);
}

// The window under the run loop: events in, the picture out, and the loop's pace. Renderers may
// claim vsync and return at once (SDL's software one does); a present that came back well before
// the refresh period is over is made to wait out the rest, whatever it claims, so the loop does
// not spin.
class WindowHost final : public RunLoop::Host {
 public:
  WindowHost(sdl::DesktopWindow& window, Timing& timing) : window_(window), timing_(timing) {}

  /// The counter reading at which this turn began (the frame's time was measured then).
  void BeginTurn(std::uint64_t counter) { turnStart_ = counter; }

  bool Pump(Engine& engine) override { return window_.Pump(engine); }

  void Present() override {
    const std::uint64_t drawn = sdl::DesktopWindow::Counter();
    window_.Present();
    Pace();
    if (!timing_.report) return;
    if (timing_.firstPresentMs < 0.0) {
      timing_.firstPresentMs = MsSinceStart();
      timing_.firstPresentUnixNs =
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count();
    }
    timing_.frameMs.push_back(static_cast<float>(sdl::DesktopWindow::CounterSeconds(turnStart_, drawn) * 1000.0));
  }

 private:
  void Pace() {
    const std::uint64_t now = sdl::DesktopWindow::Counter();
    if (lastPresent_ == 0) {
      lastPresent_ = now;
      return;
    }
    const double period = window_.refreshSeconds();
    const double spent = sdl::DesktopWindow::CounterSeconds(lastPresent_, now);
    if (spent < period * 0.9) {
      const auto ms = static_cast<std::uint32_t>((period - spent) * 1000.0);
      if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    lastPresent_ = sdl::DesktopWindow::Counter();
  }

  sdl::DesktopWindow& window_;
  Timing& timing_;
  std::uint64_t turnStart_ = 0;
  std::uint64_t lastPresent_ = 0;
};

}  // namespace

std::function<bool(const std::string&, std::string&)> ShotTaker(Runtime& runtime, const std::string& assetDir) {
  // Made at the first shot: scripts that take none never start the drawing code.
  auto shot = std::make_shared<std::unique_ptr<sdl::OffscreenShot>>();
  return [&runtime, assetDir, shot](const std::string& path, std::string& error) {
    const Scene* scene = runtime.engine.activeScene();
    if (!scene) {
      error = "no scene to take a picture of";
      return false;
    }
    if (!*shot) *shot = std::make_unique<sdl::OffscreenShot>(sdl::RendererConfig{assetDir, ""});
    const int w = static_cast<int>(runtime.engine.screenWidth);
    const int h = static_cast<int>(runtime.engine.screenHeight);
    return (*shot)->SavePng(*scene, w, h, path, error);
  };
}

std::string NoDisplayMessage(const std::string& why) {
  return "zoki: no display to open a window on (" + why +
         "). To play without a window: zoki --headless --script FILE, zoki --demo, or zoki --autoplay\n";
}

int RunWindow(const Options& options, const std::string& argv0) {
  Timing timing;
  timing.report = std::getenv("ZOKI_REPORT_TIMING") != nullptr;
  timing.Phase("main");
  std::string why;
  if (!HaveDisplay(why)) {
    std::fputs(NoDisplayMessage(why).c_str(), stderr);
    return 1;
  }
  sdl::SdlSystem system({.video = true, .audio = true});
  if (!system.ok()) {
    std::fputs(NoDisplayMessage("SDL video: " + system.error()).c_str(), stderr);
    return 1;
  }
  timing.Phase("sdl");
  std::string error;
  auto window = sdl::DesktopWindow::Open({"zoki", options.screenWidth, options.screenHeight}, error);
  if (!window) {
    std::fputs(NoDisplayMessage(error).c_str(), stderr);
    return 1;
  }

  timing.Phase("window");
  if (timing.report) {
    std::fprintf(stderr, "zoki: timing: renderer %s, %dx%d pixels, %s\n", window->rendererName().c_str(), window->width(),
                 window->height(), window->vsync() ? "vsync claimed" : "no vsync");
  }
  // A replay to play is read first: one that cannot be played ends the program at once.
  std::string replayFile;
  if (!options.replay.empty()) {
    std::string problem;
    std::optional<std::string> bytes = replay::ReadReplayFile(options.replay, problem);
    if (bytes && !replay::OpenReplay(*bytes, problem)) bytes.reset();
    if (!bytes) {
      std::fprintf(stderr, "zoki: cannot play the replay %s: %s\n", options.replay.c_str(), problem.c_str());
      return 2;
    }
    replayFile = std::move(*bytes);
  }
  RuntimeConfig config = ConfigFromOptions(options, argv0);
  config.audioOut.clear();  // the sound goes to the speakers
  config.threadedTasks = true;
  config.openUrls = true;  // the system's opener, with the address as one argument, never a shell
  Runtime runtime(config);
  // The score post's screenshot: the window's own picture, read back at the end of the frame.
  sdl::RendererCapture capture(window->renderer());
  sdl::SdlJpegEncoder jpeg;
  {
    Services services = runtime.services();
    services.capture = &capture;
    services.jpeg = &jpeg;
    runtime.SetServices(services);
  }

  sdl::SdlAudioDevice* sound = nullptr;
  if (system.audio()) {
    auto device = sdl::SdlAudioDevice::Open(runtime.mixer, runtime.audio,
                                            options.audioBuffer > 0 ? options.audioBuffer : sdl::SdlAudioDevice::BufferFramesFromEnvironment(), window->refreshSeconds(), error);
    if (device) {
      sound = device.get();
      runtime.device = std::move(device);
    }
  } else {
    error = system.audioError();
  }
  if (!sound) LogInfo("no sound output (" + error + "); playing silently");
  timing.Phase("audio");

  // The renderer prepares its font and pictures as tasks, side by side with the sound bank.
  sdl::SceneRenderer renderer(window->renderer(), {config.assetDir, ""}, runtime.tasks.get());
  Engine& engine = runtime.engine;
  window->ApplySize(engine);  // before the scene loads: the camera fits itself to the screen then
  engine.draw = [&](Scene& scene) { renderer.Draw(scene, engine.screenWidth, engine.screenHeight); };
  timing.Phase("renderer");
  if (!runtime.LoadScene(kGameSceneName)) return 1;
  renderer.Prepare(*engine.activeScene(), engine.screenWidth, engine.screenHeight);
  // `--replay FILE`: the run plays at its recorded frame times, then the game comes back.
  if (!replayFile.empty() && !runtime.Watch(replayFile)) return 2;
  timing.Phase("scene");

  WindowHost host(*window, timing);
  RunLoop loop(runtime, host, [&renderer] { return !renderer.Preparing(); });
  const std::uint64_t start = sdl::DesktopWindow::Counter();
  for (;;) {
    const std::uint64_t now = sdl::DesktopWindow::Counter();
    if (sound) sound->SetFrameStamp(now);
    host.BeginTurn(now);
    const long before = loop.frames();
    if (!loop.Frame(sdl::DesktopWindow::CounterSeconds(start, now))) break;
    // Still preparing the first frame: no present paced this turn.
    if (loop.frames() == before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The first frame is always shown, however short the time asked for.
    if (options.quitAfter > 0.0 && loop.frames() > 0 &&
        sdl::DesktopWindow::CounterSeconds(start, sdl::DesktopWindow::Counter()) >= options.quitAfter) {
      break;
    }
  }
  runtime.Finish();  // the sound stops before the window goes
  Report(timing);
  return 0;
}

}  // namespace zoki

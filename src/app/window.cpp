#include "app/window.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/runtime.hpp"
#include "platform/log.hpp"
#include "platform/sdl/desktop_window.hpp"
#include "platform/sdl/offscreen_shot.hpp"
#include "platform/sdl/scene_renderer.hpp"
#include "platform/sdl/sdl_audio_device.hpp"
#include "platform/sdl/sdl_system.hpp"

namespace zoki {

namespace {

// Taken before main() runs, for the start-up figure.
const auto kProgramStart = std::chrono::steady_clock::now();

// One stalled frame (a debugger, a dragged window) counts as one long frame, not a burst.
constexpr double kMaxFrameSeconds = 0.25;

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
  RuntimeConfig config = ConfigFromOptions(options, argv0);
  config.audioOut.clear();  // the sound goes to the speakers
  config.threadedTasks = true;
  config.openUrls = true;  // the system's opener, with the address as one argument, never a shell
  Runtime runtime(config);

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

  sdl::SceneRenderer renderer(window->renderer(), {config.assetDir, ""});
  Engine& engine = runtime.engine;
  window->ApplySize(engine);  // before the scene loads: the camera fits itself to the screen then
  engine.draw = [&](Scene& scene) { renderer.Draw(scene, engine.screenWidth, engine.screenHeight); };
  timing.Phase("renderer");
  if (!runtime.LoadScene(kGameSceneName)) return 1;
  timing.Phase("scene");

  const std::uint64_t start = sdl::DesktopWindow::Counter();
  std::uint64_t last = start;
  while (window->Pump(engine)) {
    const std::uint64_t now = sdl::DesktopWindow::Counter();
    const double dt = std::min(sdl::DesktopWindow::CounterSeconds(last, now), kMaxFrameSeconds);
    last = now;
    if (sound) sound->SetFrameStamp(now);
    runtime.Frame(static_cast<float>(dt));
    const std::uint64_t done = sdl::DesktopWindow::Counter();
    window->Present();
    if (timing.report) {
      if (timing.firstPresentMs < 0.0) {
        timing.firstPresentMs = MsSinceStart();
        timing.firstPresentUnixNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count();
      }
      timing.frameMs.push_back(static_cast<float>(sdl::DesktopWindow::CounterSeconds(now, done) * 1000.0));
    }
    if (options.quitAfter > 0.0 && sdl::DesktopWindow::CounterSeconds(start, sdl::DesktopWindow::Counter()) >=
                                       options.quitAfter) {
      break;
    }
  }
  runtime.Finish();  // the sound stops before the window goes
  Report(timing);
  return 0;
}

}  // namespace zoki

// zoki: the program. Parses the command line and runs the game headless from a script (tests,
// replays, benchmarks) or, without --headless, in a window.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay.hpp"
#include "app/demo.hpp"
#include "app/headless.hpp"
#include "app/options.hpp"
#include "app/runtime.hpp"
#include "app/window.hpp"
#include "platform/sdl/screen_pictures.hpp"
#include "replay/player.hpp"
#include "replay/recorder.hpp"

namespace {

// `--headless --replay FILE`: the recorded run played again on a fresh store of its own.
int RunHeadlessReplay(const zoki::Options& o, const std::string& argv0) {
  std::string error;
  std::optional<zoki::replay::Replay> replay;
  if (const std::optional<std::string> bytes = zoki::replay::ReadReplayFile(o.replay, error)) {
    replay = zoki::replay::OpenReplay(*bytes, error);
  }
  if (!replay) {
    std::fprintf(stderr, "zoki: cannot play the replay %s: %s\n", o.replay.c_str(), error.c_str());
    return 2;
  }
  zoki::RuntimeConfig config = zoki::ConfigFromOptions(o, argv0);
  zoki::ScratchDataDir scratch;
  if (scratch.Make().empty()) return 2;
  config.dataDir = scratch.Make();
  config.recordReplays = false;
  zoki::Runtime runtime(config);
  zoki::HeadlessDriver driver(runtime, stdout);
  return driver.PlayReplay(*replay);
}

int RunHeadless(const zoki::Options& o, const std::string& argv0) {
  if (!o.replay.empty()) return RunHeadlessReplay(o, argv0);
  // The script first: one that cannot be read stops the program before it touches a data folder.
  std::ifstream file;
  if (!o.demo && o.script != "-") {
    file.open(o.script);
    if (const std::string problem = zoki::FileProblem(o.script); !file || !problem.empty()) {
      std::fprintf(stderr, "zoki: cannot read the script %s%s\n", o.script.c_str(),
                   problem.empty() ? "" : (": " + problem).c_str());
      return 2;
    }
  }
  zoki::RuntimeConfig config = zoki::ConfigFromOptions(o, argv0);
  // The demo's run is not the player's: without --data-dir it plays on a scratch store.
  zoki::ScratchDataDir scratch;
  if (o.demo && o.dataDir.empty() && !scratch.Make().empty()) config.dataDir = scratch.Make();
  zoki::Runtime runtime(config);
  // The design size: the camera fits itself to it, clicks land by it, shots are taken at it.
  runtime.engine.screenWidth = static_cast<float>(o.screenWidth);
  runtime.engine.screenHeight = static_cast<float>(o.screenHeight);
  zoki::HeadlessDriver driver(runtime, stdout);
  driver.takeShot = zoki::ShotTaker(runtime, config.assetDir);
  // The score post's screenshot: the scene drawn offscreen at the screen size, as `shot` does.
  zoki::sdl::OffscreenCapture capture(runtime.engine, zoki::sdl::RendererConfig{config.assetDir, ""});
  zoki::sdl::SdlJpegEncoder jpeg;
  zoki::Services services = runtime.services();
  services.capture = &capture;
  services.jpeg = &jpeg;
  runtime.SetServices(services);
  if (o.demo) {
    std::istringstream script(zoki::kDemoScript);
    return driver.Run(script, "demo");
  }
  if (o.script == "-") return driver.Run(std::cin, "standard input");
  return driver.Run(file, o.script);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  std::string error;
  auto options = zoki::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "zoki: %s\n%s", error.c_str(), zoki::Usage().c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(zoki::Usage().c_str(), stdout);
    return 0;
  }
  if (options->autoplay) return zoki::RunAutoplay(*options, args[0]);
  if (!options->headless && !options->demo) return zoki::RunWindow(*options, args[0]);
  return RunHeadless(*options, args[0]);
}

#include "app/autoplay.hpp"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "app/bot.hpp"
#include "app/runtime.hpp"
#include "game/pref_keys.hpp"

namespace zoki {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// A bot that never loses would play for ever; after this many bars it walks into a walker.
constexpr int kBarCap = 2000;
// Longer than any phase of the run flow lasts (a game over takes about a second).
constexpr std::uint64_t kStuckFrames = 60 * 60;

}  // namespace

int RunAutoplay(const Options& o, const std::string& argv0) {
  RuntimeConfig config = ConfigFromOptions(o, argv0);
  // Removed when autoplay ends, after the runtime that uses it.
  struct Scratch {
    std::string path;
    ~Scratch() {
      std::error_code ec;
      if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
  } scratch;
  if (o.dataDir.empty()) {
    // The bot's scores are not the player's: without --data-dir it plays on a scratch store.
    std::string pattern = (std::filesystem::temp_directory_path() / "zoki-autoplay-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::fputs("zoki: cannot make a scratch data folder for autoplay; give one with --data-dir\n", stderr);
      return 2;
    }
    scratch.path = config.dataDir = pattern;
  }
  Runtime runtime(config);

  // The choice of difficulty and start tempo, made before the scene loads as the menus would.
  if (o.difficulty || o.bpm) {
    if (o.difficulty) runtime.prefs.SetInt(prefs::kSavedDifficulty.key, *o.difficulty);
    if (o.bpm) {
      for (const prefs::IntKey& key : {prefs::kSavedBpmEasy, prefs::kSavedBpmNormal, prefs::kSavedBpmHard}) {
        runtime.prefs.SetInt(key.key, *o.bpm);
      }
    }
    if (!runtime.prefs.Save()) std::fputs("zoki: the chosen difficulty and tempo could not be saved; playing them anyway\n", stderr);
  }
  if (!runtime.LoadGame()) {
    std::fputs("zoki: the game scene could not be loaded\n", stderr);
    return 2;
  }

  BotConfig bot;
  bot.seed = o.seed.value_or(1);
  AutoPlayer player(runtime.engine, bot, kBarCap);
  for (int done = 0; done < o.runs;) {
    player.BeforeFrame();
    runtime.Frame(kFrame);
    if (const std::optional<RunRecord> r = player.AfterFrame()) {
      std::printf("run %d difficulty %d start %d result %d bars %d\n", r->run, r->difficulty, r->start, r->result, r->bars);
      std::fflush(stdout);
      ++done;
    } else if (!player.playing() && player.framesInPhase() > kStuckFrames) {
      std::fputs("zoki: autoplay is stuck between runs (no result after a minute of game time)\n", stderr);
      runtime.Finish();
      return 1;
    }
  }
  runtime.Finish();
  return 0;
}

}  // namespace zoki

#include "app/autoplay.hpp"

#include <cstdio>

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
  // The bot's scores are not the player's: without --data-dir it plays on a scratch store,
  // removed when autoplay ends (after the runtime that uses it).
  ScratchDataDir scratch;
  if (o.dataDir.empty()) {
    config.dataDir = scratch.Make();
    if (config.dataDir.empty()) {
      std::fputs("zoki: give autoplay a data folder with --data-dir\n", stderr);
      return 2;
    }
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
  if (!runtime.LoadScene(kGameSceneName)) {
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

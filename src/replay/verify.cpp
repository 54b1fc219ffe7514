#include "replay/verify.hpp"

#include "platform/engine/engine.hpp"
#include "platform/services/null_services.hpp"
#include "replay/player.hpp"
#include "scenes/scenes.hpp"

namespace zoki::replay {

namespace {
// The reader's and the player's sentences speak of "it": here they speak of the replay.
std::string AboutTheReplay(const std::string& sentence) {
  if (sentence.rfind("its ", 0) == 0) return "the replay's " + sentence.substr(4);
  if (sentence.rfind("it ", 0) == 0) return "the replay " + sentence.substr(3);
  return sentence;
}
}  // namespace

Verdict VerifyReplay(std::string_view bytes, const VerifyLimits& limits) {
  Verdict verdict;
  std::string error;
  const std::optional<Replay> replay = OpenReplay(bytes, error, limits.maxFrames);
  if (!replay) {
    verdict.reason = AboutTheReplay(error);
    return verdict;
  }
  if (replay->Scripted()) {
    // Played runs carry input alone: a script's calls and forced draws could steer the game where
    // no player can.
    verdict.reason = "the replay was driven by a script, not played";
    return verdict;
  }
  NullServices null;
  GameSettings settings;
  Engine engine;
  engine.SetServices(null.services());
  RegisterScenes(engine, settings);
  UseRecordedScreen(engine, *replay);
  {
    Player player(engine, *replay);
    if (!player.Begin(error)) {
      verdict.reason = AboutTheReplay(error);
      return verdict;
    }
    while (player.Step([&](float dt) { engine.RunFrame(dt); })) {
    }
    if (player.result()) {
      verdict.played = true;
      verdict.result = *player.result();
      verdict.difficulty = player.resultDifficulty();
    } else {
      verdict.reason = player.started() ? "the replay's run reaches no result" : "the replay holds no run";
    }
  }
  engine.UnloadScene();
  return verdict;
}

}  // namespace zoki::replay

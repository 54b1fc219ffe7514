// The scene "Game": every object, picture, label and reference the game uses, by name.
#pragma once

#include <cstdint>
#include <functional>

#include "game/game_settings.hpp"
#include "platform/engine/engine.hpp"

namespace zoki {

namespace audio {
class SoundSource;
}
namespace ads {
class AdSdk;
}

/// What the program hands to the game scene when it builds it.
struct GameSceneServices {
  audio::SoundSource* se = nullptr;
  /// Told of every cue played (cue number, volume applied).
  std::function<void(std::int32_t, float)> onCue;
  /// Step cues on their step's own time; off plays them when the frame does (for comparison).
  bool stepTiming = true;
  /// The advert SDK; null runs the game without adverts.
  ads::AdSdk* ads = nullptr;
  /// The build's settings (web addresses, advert units).
  GameSettings settings;
};

inline constexpr const char* kGameSceneName = "Game";

/// Builds the game scene into `scene`.
void BuildGameScene(Scene& scene, GameSceneServices& services);

/// Registers "Game" with the engine; `services` must outlive the engine's scenes.
void RegisterGameScene(Engine& engine, GameSceneServices& services);

}  // namespace zoki

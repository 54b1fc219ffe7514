// The scene "Game": every object, picture, label and reference the game uses, by name.
#pragma once

#include "game/game_settings.hpp"
#include "platform/engine/engine.hpp"

namespace zoki {

inline constexpr const char* kGameSceneName = "Game";

/// Builds the game scene into `scene`; the components reach the services through the engine, and
/// the build's settings (web addresses, advert units) through `settings`, which must outlive the
/// scene. False when the services record is not complete.
bool BuildGameScene(Scene& scene, const Services& services, const GameSettings& settings);

}  // namespace zoki

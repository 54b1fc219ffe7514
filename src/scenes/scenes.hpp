// Every scene of the game, registered with the engine by name: "Game" and the account screens
// "Loginsignin" and "LogOut". A scene is loaded with Engine::LoadScene(name)
// (at the end of the frame) or LoadSceneNow; each builder takes the services record.
#pragma once

#include "game/game_settings.hpp"
#include "platform/engine/engine.hpp"

namespace zoki {

/// Registers every scene; `settings` must outlive the engine's scenes.
void RegisterScenes(Engine& engine, const GameSettings& settings);

}  // namespace zoki

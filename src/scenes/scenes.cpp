/*
 * Binds each scene name to its builder function; the builders run when the engine loads a scene.
 */
#include "scenes/scenes.hpp"

#include "accounts/accounts.hpp"
#include "scenes/account_scenes.hpp"
#include "scenes/game_scene.hpp"

namespace zoki {

void RegisterScenes(Engine& engine, const GameSettings& settings) {
  // Captured by reference, so a later load reads the caller's own settings object.
  engine.RegisterScene(kGameSceneName, Engine::SceneBuilder([&settings](Scene& scene, const Services& services) {
                         return BuildGameScene(scene, services, settings);
                       }));
  engine.RegisterScene(kLoginSceneName, Engine::SceneBuilder(BuildLoginScene));
  engine.RegisterScene(kLogOutSceneName, Engine::SceneBuilder(BuildLogOutScene));
}

}  // namespace zoki

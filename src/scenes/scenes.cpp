#include "scenes/scenes.hpp"

#include "scenes/game_scene.hpp"

namespace zoki {

void RegisterScenes(Engine& engine, const GameSettings& settings) {
  engine.RegisterScene(kGameSceneName, Engine::SceneBuilder([&settings](Scene& scene, const Services& services) {
                         return BuildGameScene(scene, services, settings);
                       }));
}

}  // namespace zoki

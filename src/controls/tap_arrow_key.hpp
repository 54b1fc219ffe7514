// TapArrowKey: the on-screen arrows. Every frame it finds the collider under the pointer through
// the camera and the 2D physics; on the frame of a fresh press over one of the fourteen arrows it
// calls that arrow's move. Only the arrow group a run shows can be hit: hidden colliders are
// never found.
#pragma once

#include "game/game_manager.hpp"
#include "platform/engine/engine.hpp"

namespace zoki {

class TapArrowKey final : public Behaviour<TapArrowKey> {
 public:
  const char* TypeName() const override { return "TapArrowKey"; }
  void Describe(Inspector& ins) override;
  void Start() override;
  void Update() override;

  GameObject* mainCamera = nullptr;
  GameObject* UpButton_R = nullptr;
  GameObject* DownButton_R = nullptr;
  GameObject* LeftButton_R = nullptr;
  GameObject* RightButton_R = nullptr;
  GameObject* UpButton_L = nullptr;
  GameObject* DownButton_L = nullptr;
  GameObject* LeftButton_L = nullptr;
  GameObject* RightButton_L = nullptr;
  GameObject* UpButton_B = nullptr;
  GameObject* DownButton_B = nullptr;
  GameObject* LeftButton_B = nullptr;
  GameObject* RightButton_B = nullptr;
  GameObject* UpButton2_B = nullptr;
  GameObject* DownButton2_B = nullptr;
  GameManager* GameManagerScript = nullptr;

 private:
  Camera* main = nullptr;
};

}  // namespace zoki

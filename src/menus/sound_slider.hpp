// SoundSlider: the settings panel's volume slider. Moving it sets the live volume at once; the
// saved volume changes only when the panel closes.
#pragma once

#include "game/game_manager.hpp"
#include "platform/engine/engine.hpp"

namespace zoki {

class SoundSlider final : public ComponentOf<SoundSlider> {
 public:
  const char* TypeName() const override { return "SoundSlider"; }
  void Describe(Inspector& ins) override { ins.Ref("GameManagerScript", GameManagerScript); }
  /// Takes the slider of its own object.
  void Awake() override;
  /// Shows the live volume and listens to the slider.
  void OnEnable() override;
  /// Shows the saved volume (the listener copies it into the live one when they differ).
  void Start() override;
  /// Drops every listener added in code.
  void OnDisable() override;

  GameManager* GameManagerScript = nullptr;

 private:
  Slider* m_Slider = nullptr;
};

}  // namespace zoki

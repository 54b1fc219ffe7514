// CameraAspect widens the orthographic camera once, when the scene loads, so that a screen
// narrower than the design aspect still shows the whole design width.
#pragma once

#include "platform/engine/engine.hpp"

namespace zoki {

class CameraAspect final : public ComponentOf<CameraAspect> {
 public:
  const char* TypeName() const override { return "CameraAspect"; }
  void Describe(Inspector& ins) override {
    ins.Ref("camera", camera);
    ins.Float("baseWidth", baseWidth);
    ins.Float("baseHeight", baseHeight);
  }
  /// Runs once when the scene is created, before any start-up.
  void Awake() override;

  Camera* camera = nullptr;
  float baseWidth = 9.0f;
  float baseHeight = 16.0f;
};

/// The factor the camera's size is multiplied by on a screen of w × h pixels.
float CameraAspectScale(float screenW, float screenH, float baseWidth, float baseHeight);

}  // namespace zoki

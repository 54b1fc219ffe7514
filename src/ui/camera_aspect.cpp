#include "ui/camera_aspect.hpp"

#include <algorithm>

namespace zoki {

float CameraAspectScale(float screenW, float screenH, float baseWidth, float baseHeight) {
  if (screenW <= 0.0f || baseHeight == 0.0f) return 1.0f;
  const float f = (screenH / baseHeight) * (baseWidth / screenW);
  return std::max(f, 1.0f);
}

void CameraAspect::Awake() {
  if (!camera) return;
  // Once: a later change of the screen size does not adjust it again.
  camera->orthographicSize *= CameraAspectScale(engine().screenWidth, engine().screenHeight, baseWidth, baseHeight);
}

}  // namespace zoki

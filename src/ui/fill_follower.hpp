// FillFollower keeps a wider picture's horizontal fill edge where a leader picture's is: the
// title's backdrop wipes away together with the title picture over it. While the leader is full
// the follower is full too.
#pragma once

#include <algorithm>

#include "platform/engine/engine.hpp"

namespace zoki {

class FillFollower final : public Behaviour<FillFollower> {
 public:
  const char* TypeName() const override { return "FillFollower"; }
  void Update() override {
    if (!image || !leader) return;
    if (leader->fillAmount >= 1.0f) {
      image->fillAmount = 1.0f;
      return;
    }
    const Rect l = leader->WorldRect();
    const Rect me = image->WorldRect();
    const float edge = l.cx - l.w * 0.5f + l.w * std::clamp(leader->fillAmount, 0.0f, 1.0f);
    image->fillAmount = me.w > 0.0f ? std::clamp((edge - (me.cx - me.w * 0.5f)) / me.w, 0.0f, 1.0f) : 0.0f;
  }

  Image* image = nullptr;
  const Image* leader = nullptr;
};

}  // namespace zoki

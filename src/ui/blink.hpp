// Blink and Blink2 make a label or a picture pulse by driving its alpha with a sine wave every
// frame. They differ in the alpha offset and the default speed: Blink dips below zero (the label
// vanishes for a moment), Blink2 stays mostly opaque with a gentle breath.
#pragma once

#include <cmath>

#include "platform/engine/engine.hpp"

namespace zoki {

template <class Self>
class BlinkBase : public Behaviour<Self> {
 public:
  BlinkBase(float defaultSpeed, float offset) : speed(defaultSpeed), offset_(offset) {}
  enum class ObjType { TEXT = 0, IMAGE = 1 };

  void Describe(Inspector& ins) override { ins.Float("speed", speed); }
  void Start() override {
    if (auto* img = this->gameObject().template GetComponent<Image>()) {
      thisObjType = ObjType::IMAGE;
      image = img;
    } else if (auto* txt = this->gameObject().template GetComponent<Text>()) {
      thisObjType = ObjType::TEXT;
      text = txt;
    }
  }
  void Update() override {
    Graphic* target = thisObjType == ObjType::TEXT ? static_cast<Graphic*>(text)
                      : thisObjType == ObjType::IMAGE ? static_cast<Graphic*>(image)
                                                      : nullptr;
    if (!target) return;  // neither a picture nor a label: nothing blinks
    target->color = GetAlphaColor(target->color);
  }

  float speed;

 private:
  Color GetAlphaColor(Color color) {
    // The phase grows without wrap; a long frame advances it in one step.
    time += this->engine().time.deltaTime * 5.0f * speed;
    color.a = std::sin(time) * 0.8f + offset_;  // written as computed: whoever draws clamps it
    return color;
  }

  Text* text = nullptr;
  Image* image = nullptr;
  float time = 0.0f;
  ObjType thisObjType = ObjType::TEXT;
  float offset_;
};

class Blink final : public BlinkBase<Blink> {
 public:
  Blink() : BlinkBase(1.0f, 0.2f) {}
  const char* TypeName() const override { return "Blink"; }
};

class Blink2 final : public BlinkBase<Blink2> {
 public:
  Blink2() : BlinkBase(0.5f, 1.4f) {}
  const char* TypeName() const override { return "Blink2"; }
};

}  // namespace zoki

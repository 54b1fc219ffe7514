// Pointer presses reaching buttons and sliders through the camera, and binding by name.
#include <gtest/gtest.h>

#include "platform/engine/binding.hpp"
#include "platform/engine/engine.hpp"

namespace zoki {
namespace {

// Describe offers one operation under the name "Bump", the name BindButton looks up, and count
// records how often a press got as far as running it.
class Counter final : public ComponentOf<Counter> {
 public:
  const char* TypeName() const override { return "Counter"; }
  void Describe(Inspector& ins) override { ins.Op("Bump", [this] { ++count; }); }
  int count = 0;
};

class UiTest : public ::testing::Test {
 protected:
  // counter and slider point into the scene that this callback builds, so they can be used only
  // after LoadSceneNow and while that scene stays loaded.
  void SetUp() override {
    engine.RegisterScene("S", [this](Scene& s) {
      s.CreateObject("cam").AddComponent<Camera>().orthographicSize = 4.5f;
      GameObject& b = s.CreateObject("button");
      b.SetLocalPosition({2.0f, 1.0f, 0.0f});
      Image& img = b.AddComponent<Image>();
      // On an object at (2, 1), 2 by 1 units cover x from 1 to 3 and y from 0.5 to 1.5, so a press
      // at x = 2.9 hits and one at 3.1 misses.
      img.width = 2.0f;
      img.height = 1.0f;
      counter = &b.AddComponent<Counter>();
      EXPECT_TRUE(BindButton(b.AddComponent<Button>(), *counter, "Bump"));
      // Binding to a name the component does not offer fails, and the earlier binding to "Bump"
      // still works in the press tests.
      EXPECT_FALSE(BindButton(*b.GetComponent<Button>(), *counter, "NoSuchThing"));
      GameObject& sl = s.CreateObject("slider");
      sl.SetLocalPosition({0.0f, -2.0f, 0.0f});
      slider = &sl.AddComponent<Slider>();
      slider->trackWidth = 4.0f;
      slider->trackHeight = 0.5f;
      slider->onValueChanged.push_back([this](float v) { lastValue = v; });
    });
    engine.LoadSceneNow("S");
  }
  // The frame run here handles the queued press. The pointer stays down afterwards, so a release
  // has to be queued before the next press can count as a new one.
  void PressAt(float wx, float wy) {
    const Vec2 p = engine.activeScene()->mainCamera->WorldToScreen({wx, wy}, engine.screenWidth, engine.screenHeight);
    engine.input.QueuePointer(p, true);
    engine.RunFrame(0.016f);
  }
  Engine engine;
  Counter* counter = nullptr;
  Slider* slider = nullptr;
  // Starts at -1 so that a callback that never ran cannot pass for the expected 0.75.
  float lastValue = -1.0f;
};

TEST_F(UiTest, APressOnAShownButtonCallsItsOperationOnce) {
  PressAt(2.9f, 1.4f);
  EXPECT_EQ(counter->count, 1);
  engine.RunFrame(0.016f);  // held, not pressed again
  EXPECT_EQ(counter->count, 1);
  engine.input.QueuePointer({0, 0}, false);
  engine.RunFrame(0.016f);
  PressAt(3.1f, 1.0f);  // outside
  EXPECT_EQ(counter->count, 1);
}

TEST_F(UiTest, AHiddenButtonOrOneUnderAPanelGetsNothing) {
  engine.activeScene()->Find("button")->SetActive(false);
  PressAt(2.0f, 1.0f);
  EXPECT_EQ(counter->count, 0);
  // This release is only queued; the frame inside the next PressAt handles it together with the
  // new press.
  engine.input.QueuePointer({0, 0}, false);
  engine.activeScene()->Find("button")->SetActive(true);
  // Created after the button and much larger, the panel lies over it and takes the press.
  GameObject& panel = engine.activeScene()->CreateObject("panel");
  Image& cover = panel.AddComponent<Image>();
  cover.width = 16.0f;
  cover.height = 9.0f;
  PressAt(2.0f, 1.0f);
  EXPECT_EQ(counter->count, 0);
}

TEST_F(UiTest, DraggingASliderSetsItsValueAndNotifies) {
  PressAt(1.0f, -2.0f);  // three quarters along the track
  // The track is 4 wide around x = 0 and starts at -2, so x = 1 gives (1 + 2) / 4 = 0.75.
  EXPECT_NEAR(slider->value(), 0.75f, 1e-4f);
  EXPECT_NEAR(lastValue, 0.75f, 1e-4f);
  // The pointer is still down from PressAt. At x = -5 it is beyond the left end, where the formula
  // would give -0.75, and the value stops at 0.
  const Vec2 left = engine.activeScene()->mainCamera->WorldToScreen({-5.0f, -2.0f}, engine.screenWidth, engine.screenHeight);
  engine.input.QueuePointerMove(left);
  engine.RunFrame(0.016f);
  EXPECT_EQ(slider->value(), 0.0f);
}

TEST_F(UiTest, CameraConversionsRoundTrip) {
  const Camera& cam = *engine.activeScene()->mainCamera;
  // 720 pixels for 9 world units are 80 pixels a unit, and screen y grows downwards: the world's
  // top left corner (-8, 4.5) becomes (0, 0), and the middle of the bottom edge, (640, 720), comes
  // back as (0, -4.5).
  const Vec2 s = cam.WorldToScreen({-8.0f, 4.5f}, 1280.0f, 720.0f);
  EXPECT_NEAR(s.x, 0.0f, 1e-3f);
  EXPECT_NEAR(s.y, 0.0f, 1e-3f);
  const Vec2 w = cam.ScreenToWorld({640.0f, 720.0f}, 1280.0f, 720.0f);
  EXPECT_NEAR(w.x, 0.0f, 1e-4f);
  EXPECT_NEAR(w.y, -4.5f, 1e-4f);
}

}  // namespace
}  // namespace zoki

// Camera fit and the blinking labels.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/engine/engine.hpp"
#include "ui/blink.hpp"
#include "ui/camera_aspect.hpp"

namespace zoki {
namespace {

// The scale is the base aspect over the screen's, never below 1. For 9x19.5 against 9:16 that is
// (9/16) / (9/19.5) = 19.5/16 = 1.21875; 3x4 is wider than the base, so it stays at 1.
TEST(CameraAspectTest, OnlyScreensNarrowerThanTheBaseWidenTheView) {
  struct Case {
    float w, h, scale;
  } cases[] = {{9, 19.5f, 1.21875f}, {9, 16, 1.0f}, {3, 4, 1.0f}, {1920, 1080, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_NEAR(CameraAspectScale(c.w, c.h, 9.0f, 16.0f), c.scale, 1e-5f);
  }
  // The game's own 16:9 base: a 4:3 window shows the whole width.
  EXPECT_NEAR(CameraAspectScale(1024, 768, 16.0f, 9.0f), (16.0f / 9.0f) / (4.0f / 3.0f), 1e-5f);
}

// 1080x2340 is 9:19.5 again, so the size goes from 5 to 6.09375 during the load, before any frame
// runs. A width of 300 would call for a far larger size if the fit were repeated.
TEST(CameraAspectTest, AdjustsTheCameraOnceWhenTheSceneIsBuilt) {
  Engine engine;
  engine.screenWidth = 1080;
  engine.screenHeight = 2340;
  engine.RegisterScene("S", [](Scene& s) {
    GameObject& o = s.CreateObject("cam");
    Camera& cam = o.AddComponent<Camera>();
    cam.orthographicSize = 5.0f;
    o.AddComponent<CameraAspect>().camera = &cam;
  });
  engine.LoadSceneNow("S");
  Camera* cam = engine.activeScene()->mainCamera;
  EXPECT_NEAR(cam->orthographicSize, 5.0f * 1.21875f, 1e-4f);
  engine.screenWidth = 300;  // a later resize changes nothing
  engine.RunFrame(0.1f);
  EXPECT_NEAR(cam->orthographicSize, 5.0f * 1.21875f, 1e-4f);
}

class BlinkTest : public ::testing::Test {
 protected:
  // Builds a scene with one blinking object and returns the graphic that B is expected to drive.
  // The graphic belongs to the loaded scene, so the reference must not outlive it.
  template <class B>
  Graphic& Make(bool image, float speed) {
    engine.RegisterScene("S", [image, speed](Scene& s) {
      GameObject& o = s.CreateObject("o");
      if (image) {
        o.AddComponent<Image>();
        o.AddComponent<Text>();  // an image wins over a label
      } else {
        o.AddComponent<Text>();
      }
      o.AddComponent<B>().speed = speed;
    });
    engine.LoadSceneNow("S");
    GameObject& o = *engine.activeScene()->Find("o");
    if (image) return *o.GetComponent<Image>();
    return *o.GetComponent<Text>();
  }
  Engine engine;
};

TEST_F(BlinkTest, BlinkPeaksAtOneAndDipsBelowZeroWithoutClamping) {
  Graphic& g = Make<Blink>(false, 1.0f);
  // The expected alphas fit 0.2 + 0.8 * sin(5t) at speed 1: a quarter period is pi/10, about 0.314
  // s, giving 0.2 + 0.8 = 1.0, and three quarters give 0.2 - 0.8 = -0.6.
  const float quarter = static_cast<float>(std::numbers::pi / 2.0 / 5.0);  // phase pi/2
  engine.RunFrame(quarter);
  EXPECT_NEAR(g.color.a, 1.0f, 1e-5f);
  engine.RunFrame(2.0f * quarter);  // phase 3pi/2: one long frame, no catching up
  EXPECT_NEAR(g.color.a, -0.6f, 1e-5f);
  EXPECT_EQ(g.color.r, 1.0f);
}

TEST_F(BlinkTest, Blink2DrivesAnImageBetweenPointSixAndTwoPointTwo) {
  Graphic& g = Make<Blink2>(true, 0.5f);
  Text* label = engine.activeScene()->Find("o")->GetComponent<Text>();
  // Both start outside the expected range, so the first frame replaces them. The 400 frames span 4
  // seconds in steps fine enough to land within 1e-3 of each extreme.
  float lo = 10.0f;
  float hi = -10.0f;
  for (int i = 0; i < 400; ++i) {
    engine.RunFrame(0.01f);
    lo = std::min(lo, g.color.a);
    hi = std::max(hi, g.color.a);
  }
  EXPECT_NEAR(lo, 0.6f, 1e-3f);
  EXPECT_NEAR(hi, 2.2f, 1e-3f);
  EXPECT_EQ(label->color.a, 1.0f);  // the label is left alone
}

// With no speed the phase stays at 0, so the sine adds nothing and alpha rests at 0.2 however much
// time passes.
TEST_F(BlinkTest, SpeedZeroHoldsTheOffset) {
  Graphic& g = Make<Blink>(false, 0.0f);
  engine.RunFrame(0.5f);
  EXPECT_FLOAT_EQ(g.color.a, 0.2f);
}

}  // namespace
}  // namespace zoki

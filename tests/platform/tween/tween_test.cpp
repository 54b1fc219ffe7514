/*
 * Checks that angle changes take the shorter way round, and that routines on one object, stepped
 * by hand-fed frames, end exactly on their targets and are then gone from the scene.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.hpp"
#include "platform/tween/tween.hpp"

namespace zoki {
namespace {

TEST(TweenTest, ShortestAngleTakesTheShorterWay) {
  struct Case {
    // A half turn either way comes out as +180, and whole turns drop out: from 720 to 30 is a
    // change of 30.
    float from, to, change;
  } cases[] = {{0, 60, 60}, {350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {0, -180, 180}, {720, 30, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    EXPECT_NEAR(tween::ShortestAngle(c.from, c.to), c.change, 1e-3f);
  }
}

TEST(TweenTest, MoveAndRotateLandExactlyOnTheirTargetAfterTheDuration) {
  Engine engine;
  engine.RegisterScene("S", [](Scene& s) { s.CreateObject("o").SetLocalPosition({1.0f, 2.0f, 0.0f}); });
  engine.LoadSceneNow("S");
  Scene& s = *engine.activeScene();
  GameObject& o = *s.Find("o");
  // The same move twice at once lands where one would: each writes from its own start.
  s.StartRoutine(o, tween::MoveXBy(o, -1.2f, 0.2f));
  s.StartRoutine(o, tween::MoveXBy(o, -1.2f, 0.2f));
  s.StartRoutine(o, tween::RotateTo(o, {0.0f, 0.0f, 60.0f}, 0.2f));
  engine.RunFrame(0.1f);
  // Halfway through, 1.0 - 0.6 = 0.4; adding both moves up would give -0.2.
  EXPECT_NEAR(o.position().x, 0.4f, 1e-5f);
  EXPECT_NEAR(o.localRotation().z, 30.0f, 1e-4f);
  for (int i = 0; i < 3; ++i) engine.RunFrame(0.1f);
  EXPECT_FLOAT_EQ(o.position().x, 1.0f - 1.2f);
  EXPECT_FLOAT_EQ(o.position().y, 2.0f);
  EXPECT_FLOAT_EQ(o.localRotation().z, 60.0f);
  EXPECT_EQ(s.RoutineCount(), 0u);
}

}  // namespace
}  // namespace zoki

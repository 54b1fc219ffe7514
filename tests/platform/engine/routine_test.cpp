// Routines and delayed calls: when they resume, and that they end with their object.
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/engine.hpp"

namespace zoki {
namespace {

class Host final : public ComponentOf<Host> {
 public:
  const char* TypeName() const override { return "Host"; }
};

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.RegisterScene("S", [](Scene& s) { s.CreateObject("host").AddComponent<Host>(); });
    engine.LoadSceneNow("S");
  }
  Host& host() { return *engine.activeScene()->Find("host")->GetComponent<Host>(); }
  Engine engine;
  std::vector<double> marks;
};

// Marks the time at once and again after each wait, so the count of marks is one more than the
// waits finished. The references live on in the suspended coroutine, so what they name must
// outlive it.
Routine Waiter(std::vector<double>& marks, Engine& engine, float seconds, int times) {
  marks.push_back(engine.time.time);
  for (int i = 0; i < times; ++i) {
    co_await WaitForSeconds{seconds};
    marks.push_back(engine.time.time);
  }
}

TEST_F(RoutineTest, RunsToItsFirstSuspensionAtOnceAndResumesOnceTheWaitHasPassed) {
  engine.RunFrame(0.1f);
  host().StartRoutine(Waiter(marks, engine, 0.25f, 2));
  ASSERT_EQ(marks.size(), 1u);
  for (int i = 0; i < 8; ++i) engine.RunFrame(0.1f);
  // Started at 0.1: due at 0.35 (resumes at 0.4), then due at 0.65 (resumes at 0.7).
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_NEAR(marks[1], 0.4, 1e-6);
  // The second wait counts from the frame that resumed the routine, 0.4, and not from the moment
  // it was due, 0.35. Otherwise it would be due at 0.6 and resume a frame earlier.
  EXPECT_NEAR(marks[2], 0.7, 1e-6);
  EXPECT_EQ(engine.activeScene()->RoutineCount(), 0u);
}

TEST_F(RoutineTest, AWaitLastsAtLeastUntilTheNextFrameAndSumsOfFramesCountExactly) {
  host().StartRoutine(Waiter(marks, engine, 0.0f, 1));
  EXPECT_EQ(marks.size(), 1u);
  // Even a wait of zero seconds does not resume inside StartRoutine, but a frame of zero length is
  // enough to end it.
  engine.RunFrame(0.0f);
  EXPECT_EQ(marks.size(), 2u);

  marks.clear();
  host().StartRoutine(Waiter(marks, engine, 1.0f, 1));
  // 199 frames make 0.995 s. 0.005 has no exact binary form, so a clock that let rounding errors
  // pile up could miss the second on frame 200.
  for (int i = 0; i < 199; ++i) engine.RunFrame(0.005f);
  EXPECT_EQ(marks.size(), 1u);
  engine.RunFrame(0.005f);  // 200 frames of 5 ms make the second
  EXPECT_EQ(marks.size(), 2u);
}

// Marks frame numbers instead of times, to tell a resume in the same frame from one in the next.
Routine EndOfFrameProbe(std::vector<double>& marks, Scene& scene) {
  co_await WaitForEndOfFrame{};
  marks.push_back(static_cast<double>(scene.frame()));
  co_await NextFrame{};
  marks.push_back(static_cast<double>(scene.frame()));
}

TEST_F(RoutineTest, EndOfFrameResumesInTheSameFrameAndNextFrameInTheFollowingOne) {
  engine.RunFrame(0.1f);
  // Started between frames 1 and 2, so the first resume belongs to the end of frame 2 and the
  // second to frame 3.
  host().StartRoutine(EndOfFrameProbe(marks, *engine.activeScene()));
  engine.RunFrame(0.1f);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0], 2.0);
  engine.RunFrame(0.1f);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[1], 3.0);
}

TEST_F(RoutineTest, RoutinesAndDelayedCallsEndWithTheirObject) {
  host().StartRoutine(Waiter(marks, engine, 0.5f, 1));
  int calls = 0;
  engine.activeScene()->Invoke(host().gameObject(), [&calls] { ++calls; }, 0.5f);
  engine.activeScene()->Destroy(host().gameObject());
  // A full second passes, twice the delay of both. The one mark left is the one made when the
  // routine started.
  for (int i = 0; i < 10; ++i) engine.RunFrame(0.1f);
  EXPECT_EQ(marks.size(), 1u);
  EXPECT_EQ(calls, 0);
}

TEST_F(RoutineTest, DelayedCallRunsOnceWhenDue) {
  int calls = 0;
  engine.activeScene()->Invoke(host().gameObject(), [&calls] { ++calls; }, 0.3f);
  engine.RunFrame(0.2f);
  EXPECT_EQ(calls, 0);
  engine.RunFrame(0.2f);
  // The call was due at 0.3 and ran in the frame that reached 0.4; this further frame would show a
  // repeat.
  engine.RunFrame(0.2f);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace zoki

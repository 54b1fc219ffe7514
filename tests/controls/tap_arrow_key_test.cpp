// The on-screen arrows: presses go in as pointer events at the screen point of an arrow, through
// the camera, the way a finger or the mouse would give them.
#include <string>
#include <vector>

#include "menus/menu_fixture.hpp"

namespace zoki::testing {
namespace {

// From cell 22 (row 3, column 6) every move is allowed on Normal.
constexpr std::int32_t kFrom = 22;
constexpr std::int32_t kUp = -8, kDown = 8, kLeft = 1, kRight = -1;

struct ArrowCase {
  const char* arrow;
  std::int32_t move;  // change of the cell number
};

class TapArrowKeyTest : public MenuTest {
 protected:
  void StartRun(int layout) {
    store.SetInt("Control", layout);
    Load();
    LeaveTitle();
    gm().StartFunction();
    ASSERT_EQ(gm().NowBeatFlag, 1);
  }
  Vec2 ScreenAt(Vec2 world) {
    return engine.activeScene()->mainCamera->WorldToScreen(world, engine.screenWidth, engine.screenHeight);
  }
  Vec2 ScreenOf(const std::string& name) {
    const Rect r = Obj(name).GetComponent<Collider2D>()->WorldRect();
    return ScreenAt({r.cx, r.cy});
  }
  // Frames in which no time passes: the beat clock and the walkers stand still between presses.
  void Still(int n) { Frames(n, 0.0f); }
  void Tap(Vec2 screen) {
    engine.input.QueuePointer(screen, true);
    Still(1);
    engine.input.QueuePointer(screen, false);
    Still(1);
  }
  /// The change of the figure's cell that one tap on `arrow` makes, from cell 22.
  std::int32_t MoveOf(const std::string& arrow) {
    gm().ZokiPosition = kFrom;
    Tap(ScreenOf(arrow));
    return gm().ZokiPosition - kFrom;
  }
};

TEST_F(TapArrowKeyTest, EveryArrowOfTheShownGroupMakesItsMove) {
  const std::vector<ArrowCase> groups[3] = {
      {{"UpButton_R", kUp}, {"DownButton_R", kDown}, {"LeftButton_R", kLeft}, {"RightButton_R", kRight}},
      {{"UpButton_L", kUp}, {"DownButton_L", kDown}, {"LeftButton_L", kLeft}, {"RightButton_L", kRight}},
      {{"UpButton_B", kUp},
       {"UpButton2_B", kUp},
       {"DownButton_B", kDown},
       {"DownButton2_B", kDown},
       {"LeftButton_B", kLeft},
       {"RightButton_B", kRight}},
  };
  for (int layout = 0; layout < 3; ++layout) {
    StartRun(layout);
    for (const ArrowCase& c : groups[layout]) {
      SCOPED_TRACE(c.arrow);
      ClearCues();
      EXPECT_EQ(MoveOf(c.arrow), c.move);
      EXPECT_EQ(Xyz(Obj("Zoki").position()), Xyz(Obj("Box" + std::to_string(kFrom + c.move)).position()));
      EXPECT_EQ(CueNumbers(), std::vector<std::int32_t>{c.move == kUp || c.move == kDown ? 25 : 26});
    }
  }
}

TEST_F(TapArrowKeyTest, TheArrowsOfAHiddenGroupCannotBeHit) {
  const char* const right[] = {"UpButton_R", "DownButton_R", "LeftButton_R", "RightButton_R"};
  const char* const left[] = {"UpButton_L", "DownButton_L", "LeftButton_L", "RightButton_L"};
  StartRun(0);
  for (const char* arrow : left) EXPECT_EQ(MoveOf(arrow), 0) << arrow;
  StartRun(1);
  for (const char* arrow : right) EXPECT_EQ(MoveOf(arrow), 0) << arrow;
}

TEST_F(TapArrowKeyTest, OnlyTheFrameOfThePressCounts) {
  StartRun(0);
  gm().ZokiPosition = kFrom;
  const Vec2 up = ScreenOf("UpButton_R");

  // Held for many frames: one move.
  engine.input.QueuePointer(up, true);
  Still(10);
  EXPECT_EQ(gm().ZokiPosition, kFrom + kUp);
  engine.input.QueuePointer(up, false);
  Still(1);
  EXPECT_EQ(gm().ZokiPosition, kFrom + kUp);

  // A press that starts beside the arrows and slides onto one, and is let go there: nothing.
  const Vec2 empty = ScreenAt({0.0f, 4.6f});
  ASSERT_EQ(engine.activeScene()->OverlapPoint(0.0f, 4.6f), nullptr);
  engine.input.QueuePointer(empty, true);
  Still(1);
  engine.input.QueuePointerMove(ScreenOf("DownButton_R"));
  Still(5);
  engine.input.QueuePointer(ScreenOf("DownButton_R"), false);
  Still(1);
  EXPECT_EQ(gm().ZokiPosition, kFrom + kUp);

  // A second press moves again.
  Tap(up);
  EXPECT_EQ(gm().ZokiPosition, kFrom + 2 * kUp);
}

TEST_F(TapArrowKeyTest, APressOverAColliderThatIsNoArrowDoesNothing) {
  StartRun(0);
  // The figure's own collider.
  gm().ZokiPosition = kFrom;
  const Vec3 zoki = Obj("Zoki").position();
  Tap(ScreenAt({zoki.x, zoki.y}));
  EXPECT_EQ(gm().ZokiPosition, kFrom);

  // Another collider over an arrow, which the point query reports in the arrow's place.
  const Rect arrow = Obj("UpButton_R").GetComponent<Collider2D>()->WorldRect();
  GameObject& cover = engine.activeScene()->CreateObject("Cover", nullptr);
  cover.SetPosition({arrow.cx, arrow.cy, 0.0f});
  Collider2D& coverCollider = cover.AddComponent<Collider2D>();
  ASSERT_EQ(engine.activeScene()->OverlapPoint(arrow.cx, arrow.cy), &coverCollider);
  EXPECT_EQ(MoveOf("UpButton_R"), 0);

  // Without the cover the arrow answers again.
  cover.SetActive(false);
  EXPECT_EQ(MoveOf("UpButton_R"), kUp);
}

}  // namespace
}  // namespace zoki::testing

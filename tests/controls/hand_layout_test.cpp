// Hand layouts: where the play area and the menu buttons stand, the tints of the three layout
// buttons, the stored layout, and which arrow group a run shows.
#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "menus/menu_fixture.hpp"

namespace zoki::testing {
namespace {

using HandLayoutTest = MenuTest;

// The placements by layout, written out as the exact floats they must be.
struct Placement {
  const char* object;
  std::array<Vec3, 3> at;  // right hand, left hand, both hands
};
const Placement kPlacements[] = {
    {"GameGroup", {{{-2.66f, -1.2333333f, 0}, {2.66f, -1.2333333f, 0}, {0.0f, -1.2333333f, 0}}}},
    {"TweetButton", {{{6.2f, -1.2333333f, 0}, {-6.2f, -1.2333333f, 0}, {7.5333333f, -1.2333333f, 0}}}},
    {"BPM120obj", {{{4.866667f, 0.22f, 0}, {-7.6266665f, 0.22f, 0}, {-7.5266666f, 0.22f, 0}}}},
    {"BPM140obj", {{{4.866667f, -1.2333333f, 0}, {-7.6266665f, -1.2333333f, 0}, {-7.5266666f, -1.2333333f, 0}}}},
    {"BPM180obj", {{{4.866667f, -2.6866667f, 0}, {-7.6266665f, -2.6866667f, 0}, {-7.5266666f, -2.6866667f, 0}}}},
    {"Easyobj", {{{7.36f, 0.22f, 0}, {-5.0666666f, 0.22f, 0}, {7.5266666f, 0.22f, 0}}}},
    {"Normalobj", {{{7.36f, -1.2333333f, 0}, {-5.0666666f, -1.2333333f, 0}, {7.5266666f, -1.2333333f, 0}}}},
    {"Hardobj", {{{7.36f, -2.6866667f, 0}, {-5.0666666f, -2.6866667f, 0}, {7.5266666f, -2.6866667f, 0}}}},
};
const char* const kHandImages[3] = {"RightHandImage", "LeftHandImage", "BothHandImage"};
const char* const kArrowGroups[3] = {"ArrowGroup_R", "ArrowGroup_L", "ArrowGroup_B"};

void Push(GameManager& g, int layout) {
  if (layout == 0) g.RightHandPush();
  if (layout == 1) g.LeftHandPush();
  if (layout == 2) g.BothHandPush();
}

class LayoutChecks : public HandLayoutTest {
 protected:
  void ExpectLayout(int layout) {
    EXPECT_EQ(gm().Control, layout);
    EXPECT_EQ(store.GetInt("Control", kAbsent), layout);
    EXPECT_EQ(Persisted("Control"), layout);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Rgba(Obj(kHandImages[i]).GetComponent<Image>()->color), Rgba(White(i == layout ? 255 : 127))) << kHandImages[i];
    }
    for (const Placement& p : kPlacements) {
      EXPECT_EQ(Xyz(Obj(p.object).position()), Xyz(p.at[static_cast<std::size_t>(layout)])) << p.object;
    }
  }
};

TEST_F(LayoutChecks, EachLayoutPlacesTintsAndStoresAndPressingItAgainRepeatsEveryStep) {
  LoadToStartScreen();
  for (int layout : {1, 2, 0, 2}) {
    SCOPED_TRACE("layout " + std::to_string(layout));
    Push(gm(), layout);
    ExpectLayout(layout);
    // The same button again: every step once more, the store saved again.
    ForgetPersisted();
    for (const Placement& p : kPlacements) Obj(p.object).SetPosition({0.5f, 0.5f, 0.0f});
    for (const char* image : kHandImages) Obj(image).GetComponent<Image>()->color = White(10);
    Push(gm(), layout);
    ExpectLayout(layout);
  }
  EXPECT_TRUE(cues.empty());  // the layouts play nothing
}

TEST_F(LayoutChecks, StartUpAppliesAndStoresTheSavedLayoutAndAFreshInstallIsRightHanded) {
  for (int stored : {kAbsent, 1, 2, 0}) {
    SCOPED_TRACE("stored " + std::to_string(stored));
    ForgetPersisted();
    if (stored == kAbsent) {
      store.DeleteKey("Control");
    } else {
      store.SetInt("Control", stored);
    }
    Load();
    ExpectLayout(stored == kAbsent ? 0 : stored);
  }
}

TEST_F(HandLayoutTest, AStoredLayoutOutsideTheRangeAppliesNoneAndARunShowsNoArrows) {
  // Where the scene builder itself puts the eight objects and how it colours the three buttons.
  std::vector<Vec3> scenePositions;
  std::vector<Color> sceneColours;
  {
    Scene built(engine, "as built");
    BuildGameScene(built, engine.services(), settings);
    for (const Placement& p : kPlacements) scenePositions.push_back(built.Find(p.object)->position());
    for (const char* image : kHandImages) sceneColours.push_back(built.Find(image)->GetComponent<Image>()->color);
  }
  store.SetInt("Control", 3);
  Load();
  EXPECT_EQ(gm().Control, 3);
  EXPECT_EQ(store.GetInt("Control", kAbsent), 3);  // not stored over
  EXPECT_EQ(Persisted("Control"), kAbsent);        // and nothing saved for it
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Rgba(Obj(kHandImages[i]).GetComponent<Image>()->color), Rgba(sceneColours[i])) << kHandImages[i];
  }
  for (std::size_t i = 0; i < std::size(kPlacements); ++i) {
    EXPECT_EQ(Xyz(Obj(kPlacements[i].object).position()), Xyz(scenePositions[i])) << kPlacements[i].object;
  }
  LeaveTitle();
  gm().StartFunction();
  EXPECT_EQ(gm().NowBeatFlag, 1);
  for (const char* group : kArrowGroups) EXPECT_FALSE(Obj(group).activeInHierarchy()) << group;
  // Picking a layout then shows its group at the next run start, not during this one.
  gm().LeftHandPush();
  EXPECT_FALSE(Obj("ArrowGroup_L").activeInHierarchy());
}

TEST_F(HandLayoutTest, ChangingTheLayoutMidRunMovesTheButtonsButKeepsTheRunsArrowGroup) {
  LoadToStartScreen();
  gm().StartFunction();
  ASSERT_TRUE(Obj("ArrowGroup_R").activeInHierarchy());
  gm().BothHandPush();
  EXPECT_EQ(Xyz(Obj("GameGroup").position()), Xyz((Vec3{0.0f, -1.2333333f, 0})));
  EXPECT_TRUE(Obj("ArrowGroup_R").activeInHierarchy());
  EXPECT_FALSE(Obj("ArrowGroup_B").activeInHierarchy());
  EXPECT_FALSE(Obj("ArrowGroup_L").activeInHierarchy());
}

}  // namespace
}  // namespace zoki::testing

// Trigger contacts and point queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.hpp"

namespace zoki {
namespace {

// Notes the other object's name for each enter callback, so a contact reported twice shows up as
// two entries.
class Recorder final : public ComponentOf<Recorder> {
 public:
  const char* TypeName() const override { return "Recorder"; }
  void OnTriggerEnter2D(Collider2D& other) override { hits.push_back(other.gameObject().name()); }
  std::vector<std::string> hits;
};

// Two squares 0.8 wide, the figure at the origin and the foe three units to its right. Each
// reaches 0.4 from its centre, so on one row they overlap only while their centres are less than
// 0.8 apart.
class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.RegisterScene("S", [](Scene& s) {
      GameObject& fig = s.CreateObject("figure");
      fig.AddComponent<Recorder>();
      Collider2D& c = fig.AddComponent<Collider2D>();
      c.width = c.height = 0.8f;
      c.isTrigger = true;
      GameObject& foe = s.CreateObject("foe");
      Collider2D& f = foe.AddComponent<Collider2D>();
      f.width = f.height = 0.8f;
      foe.SetLocalPosition({3.0f, 0.0f, 0.0f});
    });
    engine.LoadSceneNow("S");
  }
  // Find also returns hidden objects; a test below moves the foe after hiding it.
  GameObject& Obj(const char* n) { return *engine.activeScene()->Find(n); }
  const std::vector<std::string>& Hits() { return Obj("figure").GetComponent<Recorder>()->hits; }
  Engine engine;
};

TEST_F(PhysicsTest, ContactIsReportedOnceWhenAPairStartsToOverlap) {
  engine.RunFrame(0.1f);
  EXPECT_TRUE(Hits().empty());
  Obj("foe").SetLocalPosition({0.0f, 0.0f, 0.0f});
  engine.RunFrame(0.1f);
  // The pair still overlaps in this second frame, which must not add another entry.
  engine.RunFrame(0.1f);
  EXPECT_EQ(Hits(), std::vector<std::string>{"foe"});
  // Apart and together again: a new contact.
  Obj("foe").SetLocalPosition({3.0f, 0.0f, 0.0f});
  engine.RunFrame(0.1f);
  Obj("foe").SetLocalPosition({0.1f, 0.0f, 0.0f});
  engine.RunFrame(0.1f);
  EXPECT_EQ(Hits().size(), 2u);
}

TEST_F(PhysicsTest, NeighbouringCellsNeverTouchAndHiddenObjectsTakeNoPart) {
  Obj("foe").SetLocalPosition({1.0f, 0.0f, 0.0f});  // the next cell
  engine.RunFrame(0.1f);
  // The figure's right edge and the foe's left edge both lie at 0.4.
  Obj("foe").SetLocalPosition({0.8f, 0.0f, 0.0f});  // edges touch, no area shared
  engine.RunFrame(0.1f);
  EXPECT_TRUE(Hits().empty());
  Obj("foe").SetActive(false);
  // Right on top of the figure, so only being hidden can prevent a contact.
  Obj("foe").SetLocalPosition({0.0f, 0.0f, 0.0f});
  engine.RunFrame(0.1f);
  EXPECT_TRUE(Hits().empty());
}

TEST_F(PhysicsTest, OverlapPointFindsTheLatestShownColliderUnderThePoint) {
  Scene& s = *engine.activeScene();
  EXPECT_EQ(&s.OverlapPoint(0.3f, 0.3f)->gameObject(), &Obj("figure"));
  EXPECT_EQ(s.OverlapPoint(1.0f, 0.0f), nullptr);
  Obj("foe").SetLocalPosition({0.2f, 0.0f, 0.0f});
  // The foe now spans -0.2 to 0.6 and the figure -0.4 to 0.4, so both hold x = 0.3 and the one
  // created later wins. No frame runs in between: the query sees the new position at once.
  EXPECT_EQ(&s.OverlapPoint(0.3f, 0.0f)->gameObject(), &Obj("foe"));
  Obj("foe").SetActive(false);
  EXPECT_EQ(&s.OverlapPoint(0.3f, 0.0f)->gameObject(), &Obj("figure"));
}

}  // namespace
}  // namespace zoki

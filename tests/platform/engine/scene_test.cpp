// The scene: lifecycle hooks in the frame's order, deferred removal and loading, copies of
// templates with their references, hierarchy and transforms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.hpp"

namespace zoki {
namespace {

// Lets probes write to the running test's log without knowing the fixture. While it is null, notes
// are dropped.
std::vector<std::string>* gLog = nullptr;

// Logs its lifecycle hooks as "tag.Hook", so a test can compare the exact order across several
// objects. A copy logs under its template's tag, although Describe does not list the tag.
class Probe final : public Behaviour<Probe> {
 public:
  explicit Probe(std::string tag = "probe") : tag_(std::move(tag)) {}
  const char* TypeName() const override { return "Probe"; }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    Note("Update");
    if (onUpdate) onUpdate();
  }
  void OnDisable() override { Note("OnDisable"); }
  // Shows the two references and the number to an Inspector. The copy tests expect references
  // within the template to lead into the copy, and those to outside objects to stay as they are.
  void Describe(Inspector& ins) override {
    ins.Ref("target", target);
    ins.Ref("peer", peer);
    ins.Int("value", value);
  }
  // Lets a test act in the middle of a frame, right after this probe's Update is logged.
  std::function<void()> onUpdate;
  GameObject* target = nullptr;
  Probe* peer = nullptr;
  std::int32_t value = 0;

 private:
  void Note(const char* what) {
    if (gLog) gLog->push_back(tag_ + "." + what);
  }
  std::string tag_;
};

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override { gLog = &log; }
  // The engine is a member and outlives this call, while the log is destroyed before it. Clearing
  // the pointer keeps a late hook from writing to a log that is gone.
  void TearDown() override { gLog = nullptr; }
  // Registers the builder under one fixed name and loads it at once. A second call replaces both
  // builder and scene, so pointers into the earlier scene must not be used after it.
  void Load(std::function<void(Scene&)> build) {
    engine.RegisterScene("S", std::move(build));
    ASSERT_TRUE(engine.LoadSceneNow("S"));
  }
  Scene& scene() { return *engine.activeScene(); }
  Engine engine;
  std::vector<std::string> log;
};

TEST_F(SceneTest, LoadRunsAwakeAndEnableThenStartAfterTheBuilderIsDone) {
  Load([](Scene& s) {
    s.CreateObject("a").AddComponent<Probe>("a");
    GameObject& hidden = s.CreateObject("b");
    hidden.AddComponent<Probe>("b");
    hidden.SetActive(false);
    // Nothing runs while the builder is still at work.
    EXPECT_TRUE(gLog->empty());
  });
  // The hidden object gets Awake but neither OnEnable nor Start. Start comes after every Awake,
  // still within the load, so the first frame logs only Update.
  EXPECT_EQ(log, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "a.Start"}));
  log.clear();
  engine.RunFrame(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"a.Update"}));
}

TEST_F(SceneTest, ComponentCreatedDuringUpdateStartsAndUpdatesFromTheNextFrame) {
  Load([](Scene& s) { s.CreateObject("a").AddComponent<Probe>("a"); });
  Probe* a = scene().Find("a")->GetComponent<Probe>();
  a->onUpdate = [this, a] {
    a->onUpdate = nullptr;
    scene().CreateObject("late").AddComponent<Probe>("late");
  };
  log.clear();
  engine.RunFrame(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"a.Update", "late.Awake", "late.OnEnable"}));
  log.clear();
  engine.RunFrame(0.1f);
  // Awake and OnEnable ran as soon as the component was added. Start waits for the next frame,
  // where it comes before all updates, even that of the older object.
  EXPECT_EQ(log, (std::vector<std::string>{"late.Start", "a.Update", "late.Update"}));
}

TEST_F(SceneTest, HidingAParentDisablesItsChildrenAndStopsTheirUpdates) {
  Load([](Scene& s) {
    GameObject& parent = s.CreateObject("parent");
    s.CreateObject("child", &parent).AddComponent<Probe>("child");
  });
  log.clear();
  scene().Find("parent")->SetActive(false);
  engine.RunFrame(0.1f);
  scene().Find("parent")->SetActive(true);
  engine.RunFrame(0.1f);
  // One frame ran while the parent was hidden and left no Update. Showing the parent again enables
  // the child without a second Start.
  EXPECT_EQ(log, (std::vector<std::string>{"child.OnDisable", "child.OnEnable", "child.Update"}));
}

TEST_F(SceneTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  Load([](Scene& s) {
    GameObject& parent = s.CreateObject("parent");
    parent.AddComponent<Probe>("p");
    s.CreateObject("child", &parent).AddComponent<Probe>("c");
  });
  Probe* p = scene().Find("parent")->GetComponent<Probe>();
  p->onUpdate = [this] {
    scene().Destroy(*scene().Find("parent"));
    EXPECT_NE(scene().Find("child"), nullptr);  // still there for the rest of the frame
  };
  log.clear();
  engine.RunFrame(0.1f);
  EXPECT_EQ(scene().Find("parent"), nullptr);
  EXPECT_EQ(scene().Find("child"), nullptr);
  // The child is still updated after its parent was marked for removal. Both are disabled only
  // after the updates, parent first.
  EXPECT_EQ(log, (std::vector<std::string>{"p.Update", "c.Update", "p.OnDisable", "c.OnDisable"}));
}

TEST_F(SceneTest, TemplatesAreNeitherFoundNorRun) {
  Load([](Scene& s) {
    GameObject& t = s.CreateTemplate("walker");
    t.SetTag("Enemy");
    // Were the template treated as live, this probe would log its hooks during the load or the
    // frame.
    t.AddComponent<Probe>("template");
  });
  engine.RunFrame(0.1f);
  EXPECT_EQ(scene().Find("walker"), nullptr);
  EXPECT_TRUE(scene().FindGameObjectsWithTag("Enemy").empty());
  EXPECT_TRUE(log.empty());
}

TEST_F(SceneTest, InstantiatedCopyIsLiveWithItsOwnReferences) {
  GameObject* templ = nullptr;
  GameObject* outside = nullptr;
  Load([&](Scene& s) {
    outside = &s.CreateObject("outside");
    templ = &s.CreateTemplate("walker");
    templ->SetTag("Enemy");
    GameObject& eye = s.CreateObject("eye", templ);
    eye.SetActive(false);
    Probe& a = templ->AddComponent<Probe>("copy");
    Probe& b = eye.AddComponent<Probe>("eye");
    // Three kinds of reference: to a child object, to a component on that child, and from the
    // child to something outside the template.
    a.target = &eye;
    a.peer = &b;
    b.target = outside;
    a.value = 7;
  });
  GameObject& copy = scene().Instantiate(*templ, {2.0f, 3.0f, 0.0f});
  // The hooks run inside Instantiate. The eye is hidden in the template and so in the copy, which
  // is why it gets Awake only.
  EXPECT_EQ(log, (std::vector<std::string>{"copy.Awake", "copy.OnEnable", "eye.Awake"}));
  ASSERT_EQ(copy.children().size(), 1u);
  GameObject* eyeCopy = copy.children()[0];
  EXPECT_FALSE(eyeCopy->activeSelf());
  Probe* a = copy.GetComponent<Probe>();
  EXPECT_EQ(a->target, eyeCopy);
  EXPECT_EQ(a->peer, eyeCopy->GetComponent<Probe>());
  EXPECT_EQ(eyeCopy->GetComponent<Probe>()->target, outside);
  EXPECT_EQ(a->value, 7);
  // The template carries the same tag, but only the live copy is found.
  EXPECT_EQ(scene().FindGameObjectsWithTag("Enemy"), std::vector<GameObject*>{&copy});
  EXPECT_FLOAT_EQ(copy.position().x, 2.0f);
}

// A removed copy of a template without children is made again in place: a new object all the
// same, with the template's values and its own references, its hooks run anew.
TEST_F(SceneTest, ARemovedCopyOfALeafTemplateIsMadeAgainInPlaceAsANewObject) {
  GameObject* leaf = nullptr;
  GameObject* outside = nullptr;
  Load([&](Scene& s) {
    outside = &s.CreateObject("outside");
    leaf = &s.CreateTemplate("walker");
    leaf->SetTag("Enemy");
    Probe& p = leaf->AddComponent<Probe>("copy");
    p.target = outside;
    p.value = 7;
    s.MakeSpares(*leaf, 1);
  });
  EXPECT_EQ(scene().SpareCopies(), 1u);
  GameObject* first = &scene().Instantiate(*leaf, {1.0f, 0.0f, 0.0f});
  EXPECT_EQ(scene().SpareCopies(), 0u);
  Probe* probe = first->GetComponent<Probe>();
  // The number, the self-reference and the rotation set here are leftovers that must not show in
  // the next copy.
  probe->value = 99;  // what this copy did in play
  probe->peer = probe;
  first->SetLocalRotation({0.0f, 0.0f, 45.0f});
  // Kept to show that the reused object gets a new, higher place in the order, as a freshly
  // created one would.
  const std::uint64_t firstOrder = first->order();
  engine.RunFrame(0.1f);
  scene().Destroy(*first);
  // Removal happens at the end of the frame; only then does the copy count as a spare again.
  engine.RunFrame(0.1f);
  EXPECT_EQ(scene().SpareCopies(), 1u);
  EXPECT_TRUE(scene().FindGameObjectsWithTag("Enemy").empty());

  log.clear();
  GameObject& again = scene().Instantiate(*leaf, {5.0f, 0.0f, 0.0f});
  // The same address comes back, so the probe pointer taken earlier still names this copy's
  // component in the checks below.
  EXPECT_EQ(&again, first) << "made in the spare";
  EXPECT_GT(again.order(), firstOrder);
  EXPECT_FALSE(again.destroyed());
  EXPECT_FLOAT_EQ(again.position().x, 5.0f);
  EXPECT_FLOAT_EQ(again.localRotation().z, 0.0f);
  EXPECT_EQ(probe->value, 7);
  EXPECT_EQ(probe->peer, nullptr);
  EXPECT_EQ(probe->target, outside);
  EXPECT_EQ(scene().FindGameObjectsWithTag("Enemy"), std::vector<GameObject*>{&again});
  engine.RunFrame(0.1f);
  // Start runs a second time on the same memory: the start state is reset along with the values.
  EXPECT_EQ(log, (std::vector<std::string>{"copy.Awake", "copy.OnEnable", "copy.Start", "copy.Update"}));

  // A template with children is copied afresh every time.
  GameObject* tree = nullptr;
  Load([&](Scene& s) {
    tree = &s.CreateTemplate("tree");
    s.CreateObject("branch", tree);
    s.MakeSpares(*tree, 1);
  });
  // Asking for a spare of a template with children makes none, and a removed copy of it is not
  // kept either.
  EXPECT_EQ(scene().SpareCopies(), 0u);
  scene().Destroy(scene().Instantiate(*tree, {}));
  engine.RunFrame(0.1f);
  EXPECT_EQ(scene().SpareCopies(), 0u);
}

TEST_F(SceneTest, SetParentKeepsLocalValuesSoTheWorldPlacementFollowsTheParent) {
  Load([](Scene& s) {
    GameObject& spawn = s.CreateObject("spawn");
    spawn.SetLocalPosition({1.0f, -5.0f, 0.0f});
    spawn.SetLocalScale({2.0f, 2.0f, 1.0f});
    s.CreateObject("thing").SetLocalPosition({1.0f, -5.0f, 0.0f});
  });
  GameObject& thing = *scene().Find("thing");
  thing.SetParent(scene().Find("spawn"));
  // Parent position plus parent scale times the unchanged local value: 1 + 2 * 1 = 3 and -5 + 2 *
  // -5 = -15.
  EXPECT_FLOAT_EQ(thing.position().x, 3.0f);
  EXPECT_FLOAT_EQ(thing.position().y, -15.0f);
  thing.SetPosition({0.0f, 0.0f, 0.0f});
  // Setting a world position works backwards through the parent: (0 - 1) / 2 = -0.5.
  EXPECT_FLOAT_EQ(thing.localPosition().x, -0.5f);
  EXPECT_FLOAT_EQ(thing.position().y, 0.0f);
}

TEST_F(SceneTest, LoadSceneRebuildsEverythingAtTheEndOfTheFrame) {
  int builds = 0;
  Load([&builds](Scene& s) {
    ++builds;
    s.CreateObject("a").AddComponent<Probe>("a");
  });
  // A change made in play, which the rebuilt scene must not carry over.
  scene().Find("a")->GetComponent<Probe>()->value = 5;
  engine.RunFrame(0.25f);
  engine.LoadScene("S");
  // LoadScene only asks for the load; the builder runs again at the end of the next frame.
  EXPECT_EQ(builds, 1);
  engine.RunFrame(0.25f);
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(scene().Find("a")->GetComponent<Probe>()->value, 0);
  // Clock and frame count start over with the new scene, so the two frames already played leave no
  // trace.
  EXPECT_EQ(engine.time.time, 0.0);
  EXPECT_EQ(engine.time.frameCount, 0u);
  EXPECT_FALSE(engine.LoadSceneNow("nothing by that name"));
}

TEST_F(SceneTest, HierarchyOrderIsRootsThenChildrenDepthFirst) {
  Load([](Scene& s) {
    GameObject& a = s.CreateObject("a");
    s.CreateObject("b");
    GameObject& a1 = s.CreateObject("a1", &a);
    s.CreateObject("a1x", &a1);
    s.CreateObject("a2", &a);
  });
  std::vector<std::string> order;
  scene().ForEachInHierarchyOrder([&order](GameObject& o) { order.push_back(o.name()); });
  // b was created second but comes last, because the whole tree under a is walked before the next
  // root. Siblings keep the order of their creation.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "a1", "a1x", "a2", "b"}));
}

}  // namespace
}  // namespace zoki

// The account screens against both backends: what the labels and the log say, which scene
// follows, the current-user label, the keys of the fields, the way there from the settings panel
// and back; and an unreachable server.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accounts/accounts.hpp"
#include "platform/engine/binding.hpp"
#include "platform/log.hpp"
#include "platform/services/null_services.hpp"
#include "scenes/game_scene.hpp"
#include "scenes/scenes.hpp"
#include "support/backend_bed.hpp"
#include "support/stub_http_server.hpp"

namespace zoki {
namespace {

// The game's scenes on a backend of the bed's, with every log line kept.
class Screens {
 public:
  // When `use` is given, it serves the scenes and the bed makes no backend; the caller then keeps
  // ownership and must let it outlive this object. Otherwise backend_ owns the one made here.
  explicit Screens(testing::BackendBed& bed, backend::Backend* use = nullptr) : bed_(bed) {
    backend_ = use ? nullptr : bed.Make();
    Services s = null_.services();
    s.tasks = &bed.tasks;
    s.backend = use ? use : backend_.get();
    engine.SetServices(s);
    RegisterScenes(engine, settings_);
    SetLogSink([this](LogLevel, std::string_view m) { log.emplace_back(m); });
  }
  // The sink captures this object, so it is taken out before `log` goes. The scene is unloaded
  // here because members are destroyed in reverse order: `engine`, declared first, would outlast
  // the backend, the settings and the null services that it was given.
  ~Screens() {
    SetLogSink({});
    engine.UnloadScene();
  }

  backend::Backend& backend() { return *engine.services().backend; }
  GameObject* Find(const char* name) { return engine.activeScene()->Find(name); }
  // A missing label yields a readable text instead of a null dereference. That text is not empty,
  // so it also ends a wait for a non-empty label and then shows up in the failed comparison.
  std::string TextOf(const char* name) {
    GameObject* o = Find(name);
    return o && o->GetComponent<Text>() ? o->GetComponent<Text>()->text : "(no label " + std::string(name) + ")";
  }
  InputField& Field(const char* name) { return *Find(name)->GetComponent<InputField>(); }
  // The named object must exist in the active scene; only its Button is checked. The ASSERT leaves
  // Press alone, so the calling test goes on after a failure.
  void Press(const char* object) {
    Button* b = Find(object)->GetComponent<Button>();
    ASSERT_NE(b, nullptr) << object;
    b->Click();
  }
  /// Frames until `done()` holds (bounded), then one more: what follows a completion.
  template <class Done>
  void FramesUntil(Done done) {
    // Each poll runs a frame first and tests afterwards, so a condition that already holds still
    // sees a frame go by.
    bed_.Until([&] {
      engine.RunFrame(1.0f / 60.0f);
      return done();
    });
  }
  // Compares whole lines: a message with anything before or after it does not count.
  bool Logged(const std::string& line) const {
    for (const std::string& l : log) {
      if (l == line) return true;
    }
    return false;
  }

  Engine engine;
  std::vector<std::string> log;

 private:
  testing::BackendBed& bed_;
  NullServices null_;
  GameSettings settings_;
  std::unique_ptr<backend::Backend> backend_;
};

// The parameter is the name of the backend that BackendBed is asked for.
class AccountScreens : public ::testing::TestWithParam<const char*> {};

TEST_P(AccountScreens, SignUpLogInAndLogOutAsThePlayerSeesThem) {
  testing::BackendBed bed(GetParam());
  ZOKI_NEED_BED(bed);
  Screens s(bed);
  ASSERT_TRUE(s.engine.LoadSceneNow(kLoginSceneName));
  s.engine.RunFrame(0.016f);
  EXPECT_EQ(s.TextOf("CurrentUser_Text"), "CurrentUser: nothing");
  const std::string password = "a long secret 9921";
  s.Field("UserName").Type("dancer");
  s.Field("PassWord").Type(password);

  s.Press("SigninButton");
  // The label starts out empty, so its first text marks the end of the sign-up.
  s.FramesUntil([&] { return !s.TextOf("Debug_Text").empty(); });
  EXPECT_EQ(s.TextOf("Debug_Text"), "新規登録に成功");
  EXPECT_TRUE(s.Logged("dancer"));
  EXPECT_TRUE(s.Logged("新規登録に成功"));
  EXPECT_EQ(s.engine.activeScene()->name(), kLoginSceneName) << "a sign-up stays on the screen";
  s.engine.RunFrame(0.016f);
  EXPECT_EQ(s.TextOf("CurrentUser_Text"), "CurrentUser:dancer") << "the label follows within a frame";

  // The same name again: the backend's message behind the fixed prefix.
  s.Press("SigninButton");
  // The label still holds the success message from before, so the wait is for a different text,
  // not for any text.
  s.FramesUntil([&] { return s.TextOf("Debug_Text") != "新規登録に成功"; });
  // rfind with position 0 can match only at the start, which makes this a prefix test. The size
  // check below then proves that a message follows the prefix.
  EXPECT_EQ(s.TextOf("Debug_Text").rfind("新規登録に失敗: ", 0), 0u);
  EXPECT_GT(s.TextOf("Debug_Text").size(), std::string("新規登録に失敗: ").size());
  EXPECT_TRUE(s.Logged(s.TextOf("Debug_Text")));

  // Dropping the last character turns the password into "a long secret 992", wrong by one
  // character only.
  s.Field("PassWord").Backspace();
  s.Press("LoginButton");
  // The label still shows the failed sign-up, so the wait looks for the start that only log-in
  // messages have.
  s.FramesUntil([&] { return s.TextOf("Debug_Text").rfind("ログイン", 0) == 0; });
  EXPECT_EQ(s.TextOf("Debug_Text").rfind("ログインに失敗: ", 0), 0u);
  EXPECT_EQ(s.engine.activeScene()->name(), kLoginSceneName) << "a failed log-in stays";

  // Types just the missing "1". The log-in can succeed only if the failed attempt left the rest of
  // the password in the field.
  s.Field("PassWord").Type(password.substr(password.size() - 1));
  s.Press("LoginButton");
  // Success is awaited by the scene change, because the label belongs to the screen being left.
  s.FramesUntil([&] { return s.engine.activeScene()->name() == kLogOutSceneName; });
  EXPECT_EQ(s.engine.activeScene()->name(), kLogOutSceneName);
  EXPECT_TRUE(s.Logged("ログインに成功！"));
  EXPECT_TRUE(s.Logged("ログイン中のユーザー: dancer"));
  s.engine.RunFrame(0.016f);
  EXPECT_EQ(s.TextOf("CurrentUser_Text"), "CurrentUser:dancer");

  s.Press("LogoutButton");
  s.FramesUntil([&] { return s.engine.activeScene()->name() == kLoginSceneName; });
  EXPECT_TRUE(s.Logged("ログアウトに成功"));
  s.engine.RunFrame(0.016f);
  EXPECT_EQ(s.TextOf("CurrentUser_Text"), "CurrentUser: nothing");

  // Searching for the first eight characters, "a long s", also catches the shortened password of
  // the failed log-in and any line that holds only part of the password.
  for (const std::string& line : s.log) EXPECT_EQ(line.find(password.substr(0, 8)), std::string::npos) << line;
}

TEST_P(AccountScreens, TheLogOutScreenWithNobodyLoggedInStillLogsOut) {
  testing::BackendBed bed(GetParam());
  ZOKI_NEED_BED(bed);
  Screens s(bed);
  ASSERT_TRUE(s.engine.LoadSceneNow(kLogOutSceneName));
  // Checked before any frame runs, so the line must be logged by the time the load returns.
  EXPECT_TRUE(s.Logged("未ログインまたは取得に失敗"));
  for (int press = 0; press < 2; ++press) {  // the completion is made once and reused
    // The log-out leads to the log-in screen, so every round needs the log-out scene loaded
    // afresh.
    ASSERT_TRUE(s.engine.LoadSceneNow(kLogOutSceneName));
    s.Press("LogoutButton");
    s.FramesUntil([&] { return s.engine.activeScene()->name() == kLoginSceneName; });
    EXPECT_EQ(s.engine.activeScene()->name(), kLoginSceneName);
  }
}

// Both names run through each TEST_P above, so the two backends must give the same labels, log
// lines and scene changes.
INSTANTIATE_TEST_SUITE_P(Backends, AccountScreens, ::testing::Values("embedded", "http"));

TEST(AccountScreensKeys, TabMovesOnAndEnterLogsIn) {
  testing::BackendBed bed("embedded");
  Screens s(bed);
  ASSERT_TRUE(s.engine.LoadSceneNow(kLoginSceneName));
  EXPECT_TRUE(s.Field("UserName").focused);
  // Text and Tab are queued for the same frame. The user name must arrive whole in the first field
  // before the focus moves, so the order of the queue counts.
  s.engine.input.QueueText("nobody_yet");
  s.engine.input.QueueKey(Key::Tab, true);
  s.engine.RunFrame(0.016f);
  s.engine.input.QueueKey(Key::Tab, false);
  s.engine.input.QueueText("pw");
  s.engine.RunFrame(0.016f);
  // Takes the "w" off "pw", which shows that Backspace goes to the field Tab moved to and leaves
  // the user name alone.
  s.engine.input.QueueKey(Key::Backspace, true);
  s.engine.RunFrame(0.016f);
  s.engine.input.QueueKey(Key::Backspace, false);
  EXPECT_EQ(s.Field("UserName").text, "nobody_yet");
  EXPECT_EQ(s.Field("PassWord").text, "p");
  EXPECT_TRUE(s.Field("PassWord").focused);
  EXPECT_FALSE(s.Field("UserName").focused);
  // No button is pressed here: Enter alone has to start the log-in, which fails because no such
  // user was signed up.
  s.engine.input.QueueKey(Key::Enter, true);
  s.FramesUntil([&] { return !s.TextOf("Debug_Text").empty(); });
  EXPECT_EQ(s.TextOf("Debug_Text").rfind("ログインに失敗: ", 0), 0u);
  EXPECT_TRUE(s.Logged("nobody_yet"));
}

TEST(AccountScreensOffline, AnUnreachableServerIsAStatusAndTheScreenStaysUsable) {
  InlineTaskRunner tasks;
  http::CurlHttpClient http(tasks);
  auto b = testing::HttpBackend(tasks, http, testing::NothingListening());
  testing::BackendBed bed("embedded");  // only for its frame pump
  Screens s(bed, b.get());
  Services services = s.engine.services();
  // The HTTP client was built on this runner, so the engine is given the same one in place of the
  // bed's, which the Screens constructor installed.
  services.tasks = &tasks;
  s.engine.SetServices(services);
  ASSERT_TRUE(s.engine.LoadSceneNow(kLoginSceneName));
  for (const char* button : {"LoginButton", "SigninButton"}) {
    SCOPED_TRACE(button);
    // Without clearing, the message of the first button would end the second wait at once.
    s.engine.activeScene()->Find("Debug_Text")->GetComponent<Text>()->text.clear();
    s.Press(button);
    s.FramesUntil([&] { return !s.TextOf("Debug_Text").empty(); });
    const std::string prefix = std::string(button) == "LoginButton" ? "ログインに失敗: " : "新規登録に失敗: ";
    EXPECT_EQ(s.TextOf("Debug_Text"), prefix + "cannot reach the server");
  }
}

TEST(AccountButton, FromTheSettingsPanelToTheRightScreenAndBack) {
  testing::BackendBed bed("embedded");
  Screens s(bed);
  ASSERT_TRUE(s.engine.LoadSceneNow(kGameSceneName));
  ASSERT_NE(s.Find("AccountButton"), nullptr);
  EXPECT_NE(s.Find("StartRankingButton"), nullptr);
  EXPECT_NE(s.Find("RankingButton"), nullptr);
  EXPECT_EQ(s.TextOf("CurrentUser_Text"), "CurrentUser: nothing");
  // The same button leads to two places: to the log-in screen while nobody is logged in, and to
  // the log-out screen once a user is, as the second half shows.
  s.Press("AccountButton");
  s.engine.RunFrame(0.016f);
  EXPECT_EQ(s.engine.activeScene()->name(), kLoginSceneName);
  s.Press("BackButton");
  s.engine.RunFrame(0.016f);
  EXPECT_EQ(s.engine.activeScene()->name(), kGameSceneName);

  bool done = false;
  // Signs up through the backend directly while the game scene stays loaded, so the label there
  // has to pick up the new user without a reload.
  s.backend().SignUp({"returning", "a long secret 9921"}, [&](const auto&) { done = true; });
  s.FramesUntil([&] { return done; });
  s.engine.RunFrame(0.016f);
  EXPECT_EQ(s.TextOf("CurrentUser_Text"), "CurrentUser:returning");
  s.Press("AccountButton");
  s.engine.RunFrame(0.016f);
  EXPECT_EQ(s.engine.activeScene()->name(), kLogOutSceneName);
}

}  // namespace
}  // namespace zoki

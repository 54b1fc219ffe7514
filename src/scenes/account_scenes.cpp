// The account scenes, and what the accounts and the leaderboard add to the game scene.
#include "scenes/account_scenes.hpp"

#include "accounts/accounts.hpp"
#include "game/game_manager.hpp"
#include "platform/log.hpp"
#include "scenes/game_screens.hpp"

namespace zoki {

namespace {

using namespace layout;

// Where the new objects stand, named once so they are easy to move.
namespace place {
// The account scenes.
constexpr float kTitleY = 3.6f;
constexpr float kFieldX = 1.0f;
constexpr float kCaptionX = -3.4f;
constexpr float kUserNameY = 1.7f;
constexpr float kPassWordY = 0.6f;
constexpr float kFieldW = 6.0f;
constexpr float kFieldH = 0.8f;
constexpr float kStatusY = -0.5f;
constexpr float kButtonsY = -1.8f;
constexpr float kButtonSpread = 1.6f;
constexpr float kLogOutButtonY = -0.8f;
constexpr float kCurrentUserY = -3.5f;
constexpr float kLogOutUserY = 1.0f;
constexpr Vec3 kBack{-7.0f, 4.0f, 0.0f};
constexpr float kSmallW = 2.4f;
constexpr float kSmallH = 0.8f;
// The game scene's places for these are the screen layout's (scene_builder.hpp).
constexpr float kStartRankingSize = 0.9f;
}  // namespace place

constexpr float kCaptionSize = 0.4f;

// A small button with its caption, bound to `op` of `target`.
GameObject& SmallButton(SceneBuilder& b, GameObject* parent, const char* name, const char* caption, Vec3 at,
                        Component& target, const char* op) {
  GameObject& o = b.Obj(name, parent, at);
  b.ButtonObj(o, target, op, "SmallButtonSprite", place::kSmallW, place::kSmallH);
  b.Label(b.Obj(std::string(name) + "Label", &o), caption, kCaptionSize, place::kSmallW, place::kSmallH);
  return o;
}

// A text field: a light box with the field on the same object.
InputField& Field(SceneBuilder& b, GameObject& canvas, const char* name, float y, bool password, std::size_t limit) {
  GameObject& o = b.Obj(name, &canvas, {place::kFieldX, y, 0.0f});
  b.Img(o, "", place::kFieldW, place::kFieldH, true).color = Color32(236, 234, 244, 255);
  InputField& f = o.AddComponent<InputField>();
  f.password = password;
  f.characterLimit = limit;
  return f;
}

Text& Caption(SceneBuilder& b, GameObject& canvas, const char* name, const char* text, float y) {
  Text& t = b.Label(b.Obj(name, &canvas, {place::kCaptionX, y, 0.0f}), text, kCaptionSize, 2.6f, place::kFieldH);
  t.align = Text::Align::Left;
  return t;
}

// What both account scenes share: the camera, the backdrop, the title, the back button and the
// current-user label. Returns the canvas.
GameObject& AccountScreen(SceneBuilder& b, float currentUserY) {
  screens::MainCamera(b);
  GameObject& canvas = b.Obj("Canvas", nullptr);
  b.Img(b.Obj("StageBackground", &canvas), "StageBackground", kViewW, kViewH);
  b.Label(b.Obj("AccountTitle", &canvas, {0.0f, place::kTitleY, 0.0f}), "ACCOUNT", 0.7f, 8.0f, 0.9f);
  AccountButtons& nav = b.Obj("AccountButtons", nullptr).AddComponent<AccountButtons>();
  SmallButton(b, &canvas, "BackButton", "BACK", place::kBack, nav, "BackToGame");
  GameObject& label = b.Obj("CurrentUser_Text", &canvas, {0.0f, currentUserY, 0.0f});
  b.Label(label, CurrentUserLabel(nullptr), 0.4f, 12.0f, 0.6f);
  label.AddComponent<getCurrentUser>().CurrentUser_Text = &label;
  return canvas;
}

bool CheckServices(const Services& services, const char* scene) {
  if (services.backend) return true;
  LogError(std::string("the scene \"") + scene + "\" needs the backend SDK; the program left it out");
  return false;
}

}  // namespace

bool BuildLoginScene(Scene& scene, const Services& services) {
  if (!CheckServices(services, kLoginSceneName)) return false;
  SceneBuilder b(scene);
  GameObject& canvas = AccountScreen(b, place::kCurrentUserY);
  Loginsignin& login = b.Obj("Loginsignin", nullptr).AddComponent<Loginsignin>();
  Caption(b, canvas, "UserNameCaption", "USER NAME", place::kUserNameY);
  Caption(b, canvas, "PassWordCaption", "PASSWORD", place::kPassWordY);
  // The server takes names of up to 24 characters and passwords of up to 128; the fields leave
  // it to the server to say so for names.
  login.UserName = &Field(b, canvas, "UserName", place::kUserNameY, false, 32);
  login.PassWord = &Field(b, canvas, "PassWord", place::kPassWordY, true, 128);
  login.UserName->focused = true;
  // Enter in either field logs in.
  for (InputField* f : {login.UserName, login.PassWord}) f->onSubmit.push_back([&login] { login.Login(); });
  GameObject& status = b.Obj("Debug_Text", &canvas, {0.0f, place::kStatusY, 0.0f});
  b.Label(status, "", 0.36f, 15.0f, 0.6f);
  login.Debug_Text = &status;
  SmallButton(b, &canvas, "LoginButton", "LOG IN", {-place::kButtonSpread, place::kButtonsY, 0.0f}, login, "Login");
  SmallButton(b, &canvas, "SigninButton", "SIGN UP", {place::kButtonSpread, place::kButtonsY, 0.0f}, login, "Signin");
  return true;
}

bool BuildLogOutScene(Scene& scene, const Services& services) {
  if (!CheckServices(services, kLogOutSceneName)) return false;
  SceneBuilder b(scene);
  GameObject& canvas = AccountScreen(b, place::kLogOutUserY);
  Logout& logout = b.Obj("Logout", nullptr).AddComponent<Logout>();
  SmallButton(b, &canvas, "LogoutButton", "LOG OUT", {0.0f, place::kLogOutButtonY, 0.0f}, logout, "Logout_user");
  return true;
}

namespace screens {

void AccountsAndRanking(SceneBuilder& b, GameManager& gm) {
  using Edge = ScreenLayout::Edge;
  AccountButtons& nav = b.Obj("AccountButtons", nullptr).AddComponent<AccountButtons>();
  nav.GameManagerScript = &gm;
  if (gm.SettingPanel) SmallButton(b, gm.SettingPanel, "AccountButton", "ACCOUNT", kSettingsAccountAt, nav, "OpenAccount");
  if (gm.StartGroup) {
    GameObject& button = b.Obj("StartRankingButton", gm.StartGroup, kStartRankingAt);
    b.ButtonObj(button, gm, "RankingTrue", "RankingButtonSprite", place::kStartRankingSize, place::kStartRankingSize);
    b.Place(button, Edge::Left, std::nullopt, ScreenLayout::Same(portrait::kStartRanking), Edge::Top);
    GameObject& label = b.Obj("CurrentUser_Text", gm.StartGroup, kCurrentUserAt);
    b.Label(label, CurrentUserLabel(nullptr), 0.32f, 4.4f, 0.5f);
    b.Place(label, Edge::Left, std::nullopt, ScreenLayout::Same(portrait::kCurrentUser), Edge::Top);
    label.AddComponent<getCurrentUser>().CurrentUser_Text = &label;
  }
  b.Obj("QuickStart", nullptr).AddComponent<QuickStart>();
}

}  // namespace screens

}  // namespace zoki

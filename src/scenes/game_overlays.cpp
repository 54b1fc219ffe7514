// What lies over the screens of the game scene: the touch arrows, the panels, the loading cover,
// the adverts, and the watcher of the arrows.
#include <string>
#include <utility>
#include <vector>

#include "ads/disable_button.hpp"
#include "ads/interstitial_advert.hpp"
#include "ads/rewarded_advert.hpp"
#include "ads/start_window.hpp"
#include "controls/tap_arrow_key.hpp"
#include "menus/sound_slider.hpp"
#include "scenes/game_screens.hpp"
#include "ui/blink.hpp"

namespace zoki::screens {

namespace {

using namespace layout;

// Pairs the name of each arrow object with the address of the field that should point at it, so
// TapArrows can fill them all in one loop. The names have to match the ones Arrows and Diamond
// build: four ending in _R, four in _L and six in _B. An arrow renamed in one place must be
// renamed in the other.
std::vector<std::pair<std::string, GameObject**>> ArrowFields(TapArrowKey& k) {
  return {{"UpButton_R", &k.UpButton_R},       {"DownButton_R", &k.DownButton_R},   {"LeftButton_R", &k.LeftButton_R},
          {"RightButton_R", &k.RightButton_R}, {"UpButton_L", &k.UpButton_L},       {"DownButton_L", &k.DownButton_L},
          {"LeftButton_L", &k.LeftButton_L},   {"RightButton_L", &k.RightButton_L}, {"UpButton_B", &k.UpButton_B},
          {"DownButton_B", &k.DownButton_B},   {"LeftButton_B", &k.LeftButton_B},   {"RightButton_B", &k.RightButton_B},
          {"UpButton2_B", &k.UpButton2_B},     {"DownButton2_B", &k.DownButton2_B}};
}

// An arrow at `at` in landscape and `tall` in portrait (at the bottom, under the thumb).
GameObject& Arrow(SceneBuilder& b, GameObject& group, const std::string& name, const char* sprite, Vec3 at, Vec3 tall) {
  GameObject& o = b.Obj(name, &group, at);
  b.Img(o, sprite, kArrow, kArrow);
  Collider2D& c = o.AddComponent<Collider2D>();
  c.width = kArrow;
  c.height = kArrow;
  b.Place(o, Edge::Outward, std::nullopt, ScreenLayout::Same({tall, portrait::kArrowScale}), Edge::Bottom);
  return o;
}

// Shifts x and y only; z passes through, so an arrow keeps the depth of the point it is measured
// from.
Vec3 Offset(Vec3 p, float dx, float dy) { return {p.x + dx, p.y + dy, p.z}; }

// A diamond of four arrows around `at` (landscape) and `tall` (portrait).
void Diamond(SceneBuilder& b, GameObject& group, const char* suffix, Vec3 at, Vec3 tall) {
  // A std::string, because two plain character pointers cannot be joined with +. With "_R" the
  // four names become UpButton_R, DownButton_R, LeftButton_R and RightButton_R.
  const std::string s = suffix;
  const float d = kArrowSpread;
  const float t = portrait::kArrowSpread;
  Arrow(b, group, "UpButton" + s, "ArrowUp", Offset(at, 0, d), Offset(tall, 0, t));
  Arrow(b, group, "DownButton" + s, "ArrowDown", Offset(at, 0, -d), Offset(tall, 0, -t));
  Arrow(b, group, "LeftButton" + s, "ArrowLeft", Offset(at, -d, 0), Offset(tall, -t, 0));
  Arrow(b, group, "RightButton" + s, "ArrowRight", Offset(at, d, 0), Offset(tall, t, 0));
}

// A dark veil over the whole view behind a panel; it also keeps presses off what lies behind it.
void Shade(SceneBuilder& b, GameObject& panel, const char* name) {
  Image& veil = b.Img(b.Obj(name, &panel), "", kViewW, kViewH, true);  // no sprite: a plain rectangle
  // Alpha 170 of 255 leaves the veil about two thirds opaque, so the screen behind stays faintly
  // visible.
  veil.color = Color32(6, 4, 14, 170);
  b.Cover(veil, false);
}

// A panel "<name>Panel" over a veil "<name>Shade", with its frame "<name>Frame".
GameObject& Panel(SceneBuilder& b, GameObject& canvas, const std::string& name, GameObject*& field) {
  // "Setting" gives SettingPanel, SettingShade and SettingFrame. The veil is made before the
  // frame, and callers add their contents after both, because the order of creation is the order
  // of drawing.
  GameObject& panel = b.Obj(name + "Panel", &canvas);
  // The field is a reference to the caller's pointer, so this sets the game manager's own member,
  // such as gm.SettingPanel.
  field = &panel;
  b.Place(panel, Edge::None, std::nullopt, ScreenLayout::Same(portrait::kPanel));
  Shade(b, panel, (name + "Shade").c_str());
  b.Img(b.Obj(name + "Frame", &panel), "PanelSprite", kPanelW, kPanelH, true);
  return panel;
}

void CloseButton(SceneBuilder& b, GameManager& gm, GameObject& panel, const std::string& name, const char* op) {
  b.ButtonObj(b.Obj(name, &panel, {kPanelCloseX, kPanelCloseY, 0.0f}), gm, op, "CloseButtonSprite", kCloseButton, kCloseButton);
}

void SettingPanel(SceneBuilder& b, GameManager& gm, GameObject& canvas) {
  GameObject& panel = Panel(b, canvas, "Setting", gm.SettingPanel);
  b.Label(b.Obj("SettingTitle", &panel, {0.0f, kPanelTitleY, 0.0f}), "SETTINGS", 0.6f, 8.0f, 0.8f);
  b.Label(b.Obj("VolumeLabel", &panel, {0.0f, 1.2f, 0.0f}), "VOLUME", 0.45f, 8.0f, 0.6f);
  GameObject& slider = b.Obj("m_Slider", &panel, {0.0f, 0.2f, 0.0f});
  Slider& s = slider.AddComponent<Slider>();
  s.trackWidth = 6.0f;
  s.trackHeight = 0.6f;
  gm.m_Slider = &s;
  // Shares an object with the Slider and reaches the game manager through this pointer; the game
  // manager holds the Slider itself in m_Slider.
  slider.AddComponent<SoundSlider>().GameManagerScript = &gm;
  GameObject& test = b.Obj("TestVolumeButton", &panel, kSettingsTestAt);
  b.ButtonObj(test, gm, "TestVolume", "SmallButtonSprite", 2.4f, 0.8f);
  // A child of the button, so it is placed relative to it and moves along when kSettingsTestAt
  // changes.
  b.Label(b.Obj("TestVolumeLabel", &test), "TEST", 0.4f, 2.4f, 0.8f);
  CloseButton(b, gm, panel, "SettingCloseButton", "SettingPushFalse");
}

void CreditPanel(SceneBuilder& b, GameManager& gm, GameObject& canvas) {
  GameObject& panel = Panel(b, canvas, "Credit", gm.CreditPanel);
  b.Label(b.Obj("CreditTitle", &panel, {0.0f, kPanelTitleY, 0.0f}), "CREDITS", 0.6f, 8.0f, 0.8f);
  // One row per credit: who and what, a link, and where there is one a sample sound.
  const struct {
    // Goes into the names of the row's objects, "CreditTavrin" and "CreditTavrinLink" for example,
    // so it must differ from row to row.
    const char* name;
    const char* text;
    // The name of the game manager operation that the WEB button calls, not a web address.
    const char* link;
    // The operation behind the note button; it need not resemble the row's name, as the Fennic row
    // shows.
    const char* sound;
  } rows[] = {
      {"Tavrin", "ILLUSTRATION  TAVRIN", "URL_Tavrin", "TavrinButton"},
      {"Sorvel", "MUSIC MATERIAL  SORVEL", "URL_Sorvel", "Open_Voice"},
      {"Fennic", "SOUND EFFECTS  FENNIC", "URL_Fennic", "BraskoButton"},
      {"Lumdor", "PIXEL FONT  LUMDOR", "URL_Lumdor", "PlayCymbal"},
      {"Orvane", "MADE BY  ORVANE", "URL_Orvane", "ZokiButton"},
  };
  // Each row sits 0.8 below the last, so the five rows land at 1.55, 0.75, -0.05, -0.85 and -1.65.
  // A sixth would come at -2.45.
  float y = 1.55f;
  for (const auto& r : rows) {
    const std::string n = r.name;
    // Measured from the middle of each box, the text spans -4.2 to 1.8, the link button 1.8 to 3.4
    // and the sound button 3.45 to 4.25. Widening one of them means moving its neighbours.
    b.Label(b.Obj("Credit" + n, &panel, {-1.2f, y, 0.0f}), r.text, 0.36f, 6.0f, 0.6f).align = Text::Align::Left;
    GameObject& link = b.Obj("Credit" + n + "Link", &panel, {2.6f, y, 0.0f});
    b.ButtonObj(link, gm, r.link, "SmallButtonSprite", 1.6f, 0.6f);
    b.Label(b.Obj("Credit" + n + "LinkLabel", &link), "WEB", 0.32f, 1.6f, 0.6f);
    GameObject& sound = b.Obj("Credit" + n + "Sound", &panel, {3.85f, y, 0.0f});
    b.ButtonObj(sound, gm, r.sound, "SmallButtonSprite", 0.8f, 0.6f);
    b.Label(b.Obj("Credit" + n + "SoundLabel", &sound), "\u266a", 0.36f, 0.8f, 0.6f);
    y -= 0.8f;
  }
  CloseButton(b, gm, panel, "CreditCloseButton", "CreditPushFalse");
}

void AskPanel(SceneBuilder& b, GameManager& gm, GameObject& canvas) {
  // Unlike the other two panels this one gets no close button: the player answers with yes or no.
  GameObject& ask = Panel(b, canvas, "Ask", gm.AskPanel);
  b.Label(b.Obj("AskText", &ask, {0.0f, 1.2f, 0.0f}), "WATCH AN ADVERT\nTO UNLOCK THIS?", 0.55f, 9.0f, 1.6f);
  b.ButtonObj(b.Obj("AskYesButton", &ask, {-2.0f, -1.5f, 0.0f}), gm, "RewardAskYes", "YesButtonSprite", 2.0f, kChoiceH);
  b.ButtonObj(b.Obj("AskNoButton", &ask, {2.0f, -1.5f, 0.0f}), gm, "RewardAskNo", "NoButtonSprite", 2.0f, kChoiceH);
}

}  // namespace

void Arrows(SceneBuilder& b, GameManager& gm, GameObject& canvas) {
  const float y = kBoardMiddleY;
  const Vec3 right = portrait::kDiamondRight;
  // The right-hand point mirrored across the middle of the screen, so the two one-handed portrait
  // layouts stay symmetrical when kDiamondRight changes.
  const Vec3 left{-right.x, right.y, 0.0f};
  gm.ArrowGroup_R = &b.Obj("ArrowGroup_R", &canvas);
  Diamond(b, *gm.ArrowGroup_R, "_R", {5.9f, y, 0.0f}, right);
  gm.ArrowGroup_L = &b.Obj("ArrowGroup_L", &canvas);
  Diamond(b, *gm.ArrowGroup_L, "_L", {-5.9f, y, 0.0f}, left);
  // Both hands: up and down under the left thumb; all four under the right.
  gm.ArrowGroup_B = &b.Obj("ArrowGroup_B", &canvas);
  GameObject& both = *gm.ArrowGroup_B;
  const Vec3 pair = portrait::kBothPairAt;
  const Vec3 four = portrait::kBothDiamondAt;
  const float p = portrait::kBothPairSpread;
  const float t = portrait::kArrowSpread;
  Arrow(b, both, "UpButton_B", "ArrowUp", {-6.9f, y + 0.8f, 0.0f}, Offset(pair, 0, p));
  Arrow(b, both, "DownButton_B", "ArrowDown", {-6.9f, y - 0.8f, 0.0f}, Offset(pair, 0, -p));
  // The 2 keeps this name apart from the left thumb's UpButton_B, since TapArrows finds the arrows
  // by name alone.
  Arrow(b, both, "UpButton2_B", "ArrowUp", {6.6f, y + kArrowSpread, 0.0f}, Offset(four, 0, t));
  Arrow(b, both, "DownButton2_B", "ArrowDown", {6.6f, y - kArrowSpread, 0.0f}, Offset(four, 0, -t));
  // In landscape the left and right arrows stand 1.5 either side of 6.6, as plain numbers. A
  // change to kArrowSpread moves only the up and down arrows of this group.
  Arrow(b, both, "LeftButton_B", "ArrowLeft", {5.1f, y, 0.0f}, Offset(four, -t, 0));
  Arrow(b, both, "RightButton_B", "ArrowRight", {8.1f, y, 0.0f}, Offset(four, t, 0));
}

void Panels(SceneBuilder& b, GameManager& gm, GameObject& canvas) {
  SettingPanel(b, gm, canvas);
  CreditPanel(b, gm, canvas);
  AskPanel(b, gm, canvas);
  GameObject& rewardTest = b.Obj("RewardTestImage", &canvas);
  gm.RewardTestImage = &b.Img(rewardTest, "SmallButtonSprite", 2.4f, 0.8f);
  // Starts hidden; the game manager keeps the picture in RewardTestImage.
  rewardTest.SetActive(false);
}

void LoadingCover(SceneBuilder& b, GameManager& gm, GameObject& canvas) {
  GameObject& loading = b.Obj("Loading", &canvas);
  gm.Loading = &loading;
  // The night behind the picture fills a screen of any shape.
  Image& night = b.Img(b.Obj("LoadingBackdrop", &loading), "", kViewW, kViewH, true);
  // Fully opaque, unlike the panels' veils, so nothing shows beside the picture.
  night.color = Color32(13, 7, 32, 255);
  b.Cover(night, false);
  GameObject& picture = b.Obj("LoadingImage", &loading);
  // Starts on Loading1 at full view size, the same size at which the game scene loads both
  // Loading1 and Loading2 for swapping in.
  gm.LoadingImage = &b.Img(picture, "Loading1", kViewW, kViewH, true);
  b.Place(picture, Edge::None, std::nullopt, ScreenLayout::Same(portrait::kLoading));
  // The cover breathes gently while the player waits.
  gm.LoadingImage->gameObject().AddComponent<Blink2>();
}

void Adverts(SceneBuilder& b, GameManager& gm, SoundManager& sm, GameObject& start, const GameSettings& settings) {
  // Has no parent, so the advert components do not hang under the canvas or the start screen.
  GameObject& adsObj = b.Obj("Ads", nullptr);
  InterstitialAdTest& interstitial = adsObj.AddComponent<InterstitialAdTest>();
  interstitial.GameManagerScript = &gm;
  interstitial.configuredUnit = settings.interstitialUnit;
  // The link runs both ways: the advert component knows the game manager, and the game manager
  // knows it. The rewarded advert below is wired likewise, with the sound manager added.
  gm.InterstitialAdTestScript = &interstitial;
  RewardAdTest& reward = adsObj.AddComponent<RewardAdTest>();
  reward.GameManagerScript = &gm;
  reward.SoundManagerScript = &sm;
  reward.configuredUnit = settings.rewardedUnit;
  gm.RewardAdTestScript = &reward;
  adsObj.AddComponent<StartWindow>();
  // The advert menu: a small button on the start screen shows and hides "no adverts", which
  // leads to the store page.
  GameObject& adMenu = b.Obj("AdMenuButton", &start, kAdMenuAt);
  b.Place(adMenu, Edge::Left, std::nullopt, ScreenLayout::Same(portrait::kAdMenu), Edge::Bottom);
  b.ButtonObj(adMenu, gm, "PlayCymbal", "SmallButtonSprite", 1.2f, 0.6f);
  b.Label(b.Obj("AdMenuLabel", &adMenu), "ADS", 0.3f, 1.2f, 0.6f);
  GameObject& noAds = b.Obj("disableAdsButton", &start, kNoAdsAt);
  b.Place(noAds, Edge::Left, std::nullopt, ScreenLayout::Same(portrait::kNoAds), Edge::Bottom);
  b.Img(noAds, "SmallButtonSprite", 1.8f, 0.6f, true);
  // Built by hand instead of through ButtonObj, because its action is a lambda and the toggle
  // below needs a pointer to the Button.
  Button& noAdsButton = noAds.AddComponent<Button>();
  // Captures the game manager by reference, so it must live as long as this button can be pressed.
  noAdsButton.onClick.push_back([&gm] { gm.OpenStorePage(); });
  b.Label(b.Obj("disableAdsLabel", &noAds), "NO ADS", 0.3f, 1.8f, 0.6f);
  DisableButton& toggle = adMenu.AddComponent<DisableButton>();
  toggle.disableAdsButton = &noAdsButton;
  // A second action on the same button: a press calls PlayCymbal on the game manager and MenuOpen
  // on the toggle.
  b.Btn(adMenu, toggle, "MenuOpen");
}

void TapArrows(SceneBuilder& b, GameManager& gm, GameObject& camera) {
  GameObject& tap = b.Obj("TapArrowKey", nullptr);
  TapArrowKey& keys = tap.AddComponent<TapArrowKey>();
  keys.mainCamera = &camera;
  keys.GameManagerScript = &gm;
  // Each entry holds the address of a field in keys, so the assignment writes straight into the
  // component. Arrows must already have run, or there would be no objects to find by these names.
  for (const auto& [name, field] : ArrowFields(keys)) *field = b.scene().Find(name);
}

}  // namespace zoki::screens

// The game scene's builder. Objects are named after the GameManager field that refers to them;
// where a field names a picture of an object (Zoki and ZokiImage), the picture is a child object
// of its own. Layout is in world units under one orthographic camera showing 16 × 9 units; the
// board is one unit a cell.
#include "scenes/game_scene.hpp"

#include <string>

#include "ads/disable_button.hpp"
#include "ads/interstitial_advert.hpp"
#include "ads/rewarded_advert.hpp"
#include "ads/start_window.hpp"
#include "board/board.hpp"
#include "board/enemy.hpp"
#include "board/guitar.hpp"
#include "controls/tap_arrow_key.hpp"
#include "game/game_manager.hpp"
#include "game/zoki.hpp"
#include "menus/sound_slider.hpp"
#include "platform/engine/binding.hpp"
#include "platform/log.hpp"
#include "sound/sound_manager.hpp"
#include "ui/blink.hpp"
#include "ui/camera_aspect.hpp"

namespace zoki {

namespace {

class Builder {
 public:
  explicit Builder(Scene& scene) : scene_(scene), sprites_(scene.engine().sprites) {}

  GameObject& Obj(const std::string& name, GameObject* parent, Vec3 local = {}) {
    GameObject& o = scene_.CreateObject(name, parent);
    o.SetLocalPosition(local);
    return o;
  }
  const zoki::Sprite* SpriteOf(const std::string& name, float w, float h) { return sprites_.Get(name, w, h); }
  Image& Img(GameObject& o, const std::string& sprite, float w, float h, bool raycast = false) {
    Image& img = o.AddComponent<Image>();
    img.sprite = sprite.empty() ? nullptr : sprites_.Get(sprite, w, h);
    img.width = w;
    img.height = h;
    img.raycastTarget = raycast;
    return img;
  }
  Text& Label(GameObject& o, const std::string& text, float size, float w, float h) {
    Text& t = o.AddComponent<Text>();
    t.text = text;
    t.fontSize = size;
    t.width = w;
    t.height = h;
    t.raycastTarget = false;
    return t;
  }
  Button& Btn(GameObject& o, Component& target, const char* op) {
    Button& b = o.GetComponent<Button>() ? *o.GetComponent<Button>() : o.AddComponent<Button>();
    BindButton(b, target, op);
    return b;
  }
  /// A button with its picture on the same object.
  Image& ButtonObj(GameObject& o, Component& target, const char* op, const std::string& sprite, float w, float h) {
    Image& img = Img(o, sprite, w, h, true);
    Btn(o, target, op);
    return img;
  }

 private:
  Scene& scene_;
  SpriteSet& sprites_;
};

void BuildEnemyTemplates(Scene& scene, Builder& b, GameManager& gm) {
  gm.EnemyTemplate.assign(10, nullptr);
  for (std::int32_t kind = 1; kind <= 10; ++kind) {
    GameObject& t = scene.CreateTemplate("Enemy" + std::to_string(kind));
    t.SetTag("Enemy");
    // A little smaller than its cell, so the flash lighting the cell under it shows around it.
    Image& img = b.Img(t, "Enemy" + std::to_string(kind), 0.84f, 0.84f);
    img.color = Color32(255, 255, 255, 0);
    Collider2D& col = t.AddComponent<Collider2D>();
    // Smaller than a cell, so the figure and a walker touch exactly when they share a cell.
    col.width = 0.8f;
    col.height = 0.8f;
    col.isTrigger = true;
    Enemy& e = t.AddComponent<Enemy>(kind);
    e.MyImage = &img;
    gm.EnemyTemplate[static_cast<std::size_t>(kind - 1)] = &t;
  }
}


// The view: 10 units high, 16:9 wide; every placement of the hand layouts fits in it.
constexpr float kViewH = 10.0f;
constexpr float kViewW = kViewH * 16.0f / 9.0f;

std::vector<std::pair<std::string, GameObject**>> ArrowFields(TapArrowKey& k) {
  return {{"UpButton_R", &k.UpButton_R},       {"DownButton_R", &k.DownButton_R},   {"LeftButton_R", &k.LeftButton_R},
          {"RightButton_R", &k.RightButton_R}, {"UpButton_L", &k.UpButton_L},       {"DownButton_L", &k.DownButton_L},
          {"LeftButton_L", &k.LeftButton_L},   {"RightButton_L", &k.RightButton_L}, {"UpButton_B", &k.UpButton_B},
          {"DownButton_B", &k.DownButton_B},   {"LeftButton_B", &k.LeftButton_B},   {"RightButton_B", &k.RightButton_B},
          {"UpButton2_B", &k.UpButton2_B},     {"DownButton2_B", &k.DownButton2_B}};
}

// A dark veil over the whole view behind a panel; it also keeps presses off what lies behind.
void Shade(Builder& b, GameObject& panel, const char* name) {
  Image& veil = b.Img(b.Obj(name, &panel), "", kViewW, kViewH, true);  // no sprite: a plain rectangle
  veil.color = Color32(6, 4, 14, 170);
}

// A panel "<name>Panel" over a veil "<name>Shade", with its frame "<name>Frame".
GameObject& Panel(Builder& b, GameObject& canvas, const std::string& name, GameObject*& field) {
  GameObject& panel = b.Obj(name + "Panel", &canvas);
  field = &panel;
  Shade(b, panel, (name + "Shade").c_str());
  b.Img(b.Obj(name + "Frame", &panel), "PanelSprite", 10, 6.5f, true);
  return panel;
}

GameObject& Arrow(Builder& b, GameObject& group, const std::string& name, const char* sprite, Vec3 at) {
  GameObject& o = b.Obj(name, &group, at);
  b.Img(o, sprite, 1.4f, 1.4f);
  Collider2D& c = o.AddComponent<Collider2D>();
  c.width = 1.4f;
  c.height = 1.4f;
  return o;
}

// A diamond of four arrows around (x, y).
void Diamond(Builder& b, GameObject& group, const char* suffix, float x, float y) {
  const std::string s = suffix;
  Arrow(b, group, "UpButton" + s, "ArrowUp", {x, y + 1.5f, 0.0f});
  Arrow(b, group, "DownButton" + s, "ArrowDown", {x, y - 1.5f, 0.0f});
  Arrow(b, group, "LeftButton" + s, "ArrowLeft", {x - 1.5f, y, 0.0f});
  Arrow(b, group, "RightButton" + s, "ArrowRight", {x + 1.5f, y, 0.0f});
}

void BuildArrows(Scene&, Builder& b, GameManager& gm, GameObject& canvas) {
  const float y = -1.2333333f;  // level with the board's middle row
  gm.ArrowGroup_R = &b.Obj("ArrowGroup_R", &canvas);
  Diamond(b, *gm.ArrowGroup_R, "_R", 5.9f, y);
  gm.ArrowGroup_L = &b.Obj("ArrowGroup_L", &canvas);
  Diamond(b, *gm.ArrowGroup_L, "_L", -5.9f, y);
  // Both hands: up and down under the left thumb; all four under the right.
  gm.ArrowGroup_B = &b.Obj("ArrowGroup_B", &canvas);
  GameObject& both = *gm.ArrowGroup_B;
  Arrow(b, both, "UpButton_B", "ArrowUp", {-6.9f, y + 0.8f, 0.0f});
  Arrow(b, both, "DownButton_B", "ArrowDown", {-6.9f, y - 0.8f, 0.0f});
  Arrow(b, both, "UpButton2_B", "ArrowUp", {6.6f, y + 1.5f, 0.0f});
  Arrow(b, both, "DownButton2_B", "ArrowDown", {6.6f, y - 1.5f, 0.0f});
  Arrow(b, both, "LeftButton_B", "ArrowLeft", {5.1f, y, 0.0f});
  Arrow(b, both, "RightButton_B", "ArrowRight", {8.1f, y, 0.0f});
}

void BuildSettingPanel(Builder& b, GameManager& gm, GameObject& canvas) {
  GameObject& panel = Panel(b, canvas, "Setting", gm.SettingPanel);
  b.Label(b.Obj("SettingTitle", &panel, {0.0f, 2.4f, 0.0f}), "SETTINGS", 0.7f, 8.0f, 0.9f);
  b.Label(b.Obj("VolumeLabel", &panel, {0.0f, 1.2f, 0.0f}), "VOLUME", 0.45f, 8.0f, 0.6f);
  GameObject& slider = b.Obj("m_Slider", &panel, {0.0f, 0.2f, 0.0f});
  Slider& s = slider.AddComponent<Slider>();
  s.trackWidth = 6.0f;
  s.trackHeight = 0.6f;
  gm.m_Slider = &s;
  slider.AddComponent<SoundSlider>().GameManagerScript = &gm;
  GameObject& test = b.Obj("TestVolumeButton", &panel, {-1.6f, -1.4f, 0.0f});
  b.ButtonObj(test, gm, "TestVolume", "SmallButtonSprite", 2.4f, 0.8f);
  b.Label(b.Obj("TestVolumeLabel", &test), "TEST", 0.4f, 2.4f, 0.8f);
  b.ButtonObj(b.Obj("SettingCloseButton", &panel, {4.4f, 2.7f, 0.0f}), gm, "SettingPushFalse", "CloseButtonSprite", 0.8f, 0.8f);
}

void BuildCreditPanel(Builder& b, GameManager& gm, GameObject& canvas) {
  GameObject& panel = Panel(b, canvas, "Credit", gm.CreditPanel);
  b.Label(b.Obj("CreditTitle", &panel, {0.0f, 2.6f, 0.0f}), "CREDITS", 0.6f, 8.0f, 0.8f);
  // One row per credit: who and what, a link, and where there is one a sample sound.
  const struct {
    const char* name;
    const char* text;
    const char* link;
    const char* sound;
  } rows[] = {
      {"Tavrin", "ILLUSTRATION  TAVRIN", "URL_Tavrin", "TavrinButton"},
      {"Sorvel", "MUSIC MATERIAL  SORVEL", "URL_Sorvel", "Open_Voice"},
      {"Fennic", "SOUND EFFECTS  FENNIC", "URL_Fennic", "BraskoButton"},
      {"Lumdor", "PIXEL FONT  LUMDOR", "URL_Lumdor", "PlayCymbal"},
      {"Orvane", "MADE BY  ORVANE", "URL_Orvane", "ZokiButton"},
  };
  float y = 1.6f;
  for (const auto& r : rows) {
    const std::string n = r.name;
    b.Label(b.Obj("Credit" + n, &panel, {-1.4f, y, 0.0f}), r.text, 0.36f, 6.0f, 0.6f).align = Text::Align::Left;
    GameObject& link = b.Obj("Credit" + n + "Link", &panel, {2.7f, y, 0.0f});
    b.ButtonObj(link, gm, r.link, "SmallButtonSprite", 1.6f, 0.6f);
    b.Label(b.Obj("Credit" + n + "LinkLabel", &link), "WEB", 0.32f, 1.6f, 0.6f);
    GameObject& sound = b.Obj("Credit" + n + "Sound", &panel, {4.0f, y, 0.0f});
    b.ButtonObj(sound, gm, r.sound, "SmallButtonSprite", 0.8f, 0.6f);
    b.Label(b.Obj("Credit" + n + "SoundLabel", &sound), "\u266a", 0.36f, 0.8f, 0.6f);
    y -= 0.8f;
  }
  b.ButtonObj(b.Obj("CreditCloseButton", &panel, {4.4f, 2.7f, 0.0f}), gm, "CreditPushFalse", "CloseButtonSprite", 0.8f, 0.8f);
}

}  // namespace

bool BuildGameScene(Scene& scene, const Services& services, const GameSettings& settings) {
  if (!services.Complete()) {
    LogError("the game scene needs every service; the program left some out");
    return false;
  }
  Builder b(scene);

  // The game manager comes first, so the beat clock steps before anything else looks at it.
  GameObject& gmObj = b.Obj("GameManager", nullptr);
  GameManager& gm = gmObj.AddComponent<GameManager>();
  SoundManager& sm = gmObj.AddComponent<SoundManager>();
  sm.GameManagerScript = &gm;
  gm.SoundManagerScript = &sm;
  gm.settings = &settings;

  GameObject& camObj = b.Obj("Main Camera", nullptr);
  Camera& cam = camObj.AddComponent<Camera>();
  cam.orthographicSize = kViewH / 2.0f;
  scene.mainCamera = &cam;
  // The design is 16:9 landscape: a narrower screen widens the view to keep the whole width.
  CameraAspect& aspect = camObj.AddComponent<CameraAspect>();
  aspect.camera = &cam;
  aspect.baseWidth = 16.0f;
  aspect.baseHeight = 9.0f;

  gm.Sound = &b.Obj("Sound", nullptr);

  // Sprites the game manager swaps in, named after its fields.
  gm.Title2Sprite = b.SpriteOf("Title2Sprite", kViewW, kViewH);
  gm.ZokiGameover = b.SpriteOf("ZokiGameover", 1, 1);
  gm.ZokiR = b.SpriteOf("ZokiR", 1, 1);
  gm.ZokiRGameover = b.SpriteOf("ZokiRGameover", 1, 1);
  gm.Easy_Lock = b.SpriteOf("Easy_Lock", 2.4f, 0.9f);
  gm.Normal_Lock = b.SpriteOf("Normal_Lock", 2.4f, 0.9f);
  gm.Hard_Lock = b.SpriteOf("Hard_Lock", 2.4f, 0.9f);
  gm.Easy_Ad = b.SpriteOf("Easy_Ad", 2.4f, 0.9f);
  gm.Normal_Ad = b.SpriteOf("Normal_Ad", 2.4f, 0.9f);
  gm.Hard_Ad = b.SpriteOf("Hard_Ad", 2.4f, 0.9f);
  gm.EasySprite = b.SpriteOf("EasySprite", 2.4f, 0.9f);
  gm.NormalSprite = b.SpriteOf("NormalSprite", 2.4f, 0.9f);
  gm.HardSprite = b.SpriteOf("HardSprite", 2.4f, 0.9f);
  gm.BPM140_Lock = b.SpriteOf("BPM140_Lock", 1.6f, 0.9f);
  gm.BPM180_Lock = b.SpriteOf("BPM180_Lock", 1.6f, 0.9f);
  gm.BPM140_Ad = b.SpriteOf("BPM140_Ad", 1.6f, 0.9f);
  gm.BPM180_Ad = b.SpriteOf("BPM180_Ad", 1.6f, 0.9f);
  gm.BPM140Sprite = b.SpriteOf("BPM140Sprite", 1.6f, 0.9f);
  gm.BPM180Sprite = b.SpriteOf("BPM180Sprite", 1.6f, 0.9f);
  gm.Loading1 = b.SpriteOf("Loading1", kViewW, kViewH);
  gm.Loading2 = b.SpriteOf("Loading2", kViewW, kViewH);
  gm.GridSprite.clear();
  for (int d = 0; d < 3; ++d) gm.GridSprite.push_back(b.SpriteOf("GridSprite[" + std::to_string(d) + "]", 8, 5));
  gm.GaugeSprite.clear();
  for (int k = 0; k <= 10; ++k) gm.GaugeSprite.push_back(b.SpriteOf("GaugeSprite[" + std::to_string(k) + "]", 0.8f, 0.8f));
  gm.EnemyActive.assign(10, 0);

  GameObject& canvas = b.Obj("Canvas", nullptr);
  gm.Canvas = &canvas;
  b.Img(b.Obj("StageBackground", &canvas), "StageBackground", kViewW, kViewH);

  // ---- The play area: the board, the figure, the guitar, the gauge. ----
  GameObject& group = b.Obj("GameGroup", &canvas, {-2.66f, -1.2333333f, 0.0f});
  gm.GameGroup = &group;
  gm.GridImage = &b.Img(b.Obj("GridImage", &group), "GridSprite[1]", 8, 5);
  gm.Boxes.assign(board::kCells, nullptr);
  for (std::int32_t n = 1; n <= board::kCells; ++n) {
    GameObject& cell = b.Obj("Box" + std::to_string(n), &group, board::CellPosition(n));
    Image& img = b.Img(cell, "BoxSprite", 1, 1);
    img.color = Color32(255, 255, 255, 0);  // transparent until a flash lights it
    gm.Boxes[static_cast<std::size_t>(n - 1)] = &cell;
  }

  GameObject& guitarObj = b.Obj("GuitarObject", &group, board::CellPosition(board::kGuitarCell));
  gm.GuitarObject = &guitarObj;
  Image& guitarImage = b.Img(guitarObj, "GuitarSprite", 1, 1);
  Guitar& guitar = guitarObj.AddComponent<Guitar>();
  guitar.MyImage = &guitarImage;
  gm.GuitarScript = &guitar;

  // New walkers wait here unseen, far below the board, until their first move.
  GameObject& spawn = b.Obj("EnemyRepopPoint", &group, {0.0f, -20.0f, 0.0f});
  gm.EnemyRepopPoint = &spawn;
  BuildEnemyTemplates(scene, b, gm);

  GameObject& zokiObj = b.Obj("Zoki", &group, board::CellPosition(board::StartCell(1)));
  gm.Zoki = &zokiObj;
  Zoki& zoki = zokiObj.AddComponent<Zoki>();
  zoki.GameManagerScript = &gm;
  zoki.SoundManagerScript = &sm;
  Collider2D& zokiCollider = zokiObj.AddComponent<Collider2D>();
  zokiCollider.width = 0.8f;
  zokiCollider.height = 0.8f;
  zokiCollider.isTrigger = true;
  gm.ZokiImage = &b.Img(b.Obj("ZokiImage", &zokiObj), "ZokiSprite", 1, 1);

  GameObject& gauge = b.Obj("GaugeGroup", &group, {0.0f, 3.05f, 0.0f});
  gm.Gauge.clear();
  for (int i = 0; i < 6; ++i) {
    GameObject& slot = b.Obj("Gauge[" + std::to_string(i) + "]", &gauge, {-3.0f + 1.2f * static_cast<float>(i), 0.0f, 0.0f});
    gm.Gauge.push_back(&b.Img(slot, i < 5 ? "GaugeSprite[0]" : "GaugeExtraSprite", 0.8f, 0.8f));
  }

  // ---- The labels along the top. ----
  GameObject& bpmText = b.Obj("BPMText", &canvas, {-6.6f, 4.15f, 0.0f});
  gm.BPMText = &b.Label(bpmText, "120", 1.1f, 3.0f, 1.2f);
  b.Label(b.Obj("BPMCaption", &canvas, {-6.6f, 3.35f, 0.0f}), "BPM", 0.4f, 3.0f, 0.5f);
  GameObject& highText = b.Obj("HighScoreText", &canvas, {-3.8f, 4.0f, 0.0f});
  gm.HighScoreText = &b.Label(highText, HighScoreLabel(0), 0.45f, 3.6f, 1.2f);

  // ---- The start screen: start, difficulty and tempo (placed by the hand layout), layouts. ----
  GameObject& start = b.Obj("StartGroup", &canvas);
  gm.StartGroup = &start;
  b.ButtonObj(b.Obj("StartButton", &start, {1.4f, 3.95f, 0.0f}), gm, "StartFunction", "StartButtonSprite", 3.0f, 1.1f);
  struct Choice {
    const char* obj;
    const char* image;
    const char* sprite;
    std::vector<const char*> ops;
    float w;
    GameObject** objField;
    Image** imageField;
  };
  const Choice choices[] = {
      {"Easyobj", "EasyImage", "EasySprite", {"EasyPush"}, 2.4f, &gm.Easyobj, &gm.EasyImage},
      {"Normalobj", "NormalImage", "NormalSprite", {"NormalPush"}, 2.4f, &gm.Normalobj, &gm.NormalImage},
      {"Hardobj", "HardImage", "HardSprite", {"HardPush"}, 2.4f, &gm.Hardobj, &gm.HardImage},
      {"BPM120obj", "BPM120", "BPM120Sprite", {"BPM120Push"}, 1.6f, &gm.BPM120obj, &gm.BPM120},
      {"BPM140obj", "BPM140", "BPM140Sprite", {"BPM140SE", "BPM140Push"}, 1.6f, &gm.BPM140obj, &gm.BPM140},
      {"BPM180obj", "BPM180", "BPM180Sprite", {"BPM180SE", "BPM180Push"}, 1.6f, &gm.BPM180obj, &gm.BPM180},
  };
  for (const Choice& c : choices) {
    GameObject& o = b.Obj(c.obj, &start);
    *c.objField = &o;
    GameObject& pic = b.Obj(c.image, &o);
    Image& img = b.Img(pic, c.sprite, c.w, 0.9f, true);
    img.color = Color32(255, 255, 255, 127);
    for (const char* op : c.ops) b.Btn(pic, gm, op);
    *c.imageField = &img;
  }
  const struct {
    const char* name;
    const char* sprite;
    const char* op;
    float x;
    Image** field;
  } hands[] = {{"RightHandImage", "RightHandSprite", "RightHandPush", 7.6f, &gm.RightHandImage},
               {"LeftHandImage", "LeftHandSprite", "LeftHandPush", 6.2f, &gm.LeftHandImage},
               {"BothHandImage", "BothHandSprite", "BothHandPush", 4.8f, &gm.BothHandImage}};
  for (const auto& h : hands) {
    Image& img = b.ButtonObj(b.Obj(h.name, &start, {h.x, 3.95f, 0.0f}), gm, h.op, h.sprite, 1.2f, 1.2f);
    img.color = Color32(255, 255, 255, 127);
    *h.field = &img;
  }

  // ---- Touch arrows, one group per hand layout, shown while a run is under way. ----
  BuildArrows(scene, b, gm, canvas);

  // ---- The result. ----
  GameObject& over = b.Obj("GameoverGroup", &canvas);
  gm.GameoverGroup = &over;
  b.ButtonObj(b.Obj("RetryButton", &over, {1.4f, 3.95f, 0.0f}), gm, "RetryButton", "RetryButtonSprite", 3.0f, 1.1f);
  b.Label(b.Obj("GameoverText", &over, {1.4f, 2.9f, 0.0f}), "GAME OVER", 0.5f, 6.0f, 0.7f);
  GameObject& tweet = b.Obj("TweetButton", &over, {6.2f, -1.2333333f, 0.0f});
  b.Img(tweet, "TweetButtonSprite", 1.1f, 1.1f, true);
  gm.TweetButton = &tweet;
  gm.ContinueGroup = &b.Obj("ContinueGroup", &canvas);
  gm.ContinueGroup->SetActive(false);

  // ---- The title, over the start screen. ----
  GameObject& title = b.Obj("Title", &canvas);
  gm.Title = &title;
  Image& titleImage = b.Img(b.Obj("TitleImage", &title), "TitleSprite", kViewW, kViewH, true);
  b.Btn(*titleImage.gameObject().parent(), gm, "TitleClick");
  gm.TitleImage = &titleImage;
  GameObject& titleText = b.Obj("TitleText", &canvas, {0.0f, -3.3f, 0.0f});
  gm.TitleText = &titleText;
  b.Label(titleText, "TAP TO START", 0.6f, 8.0f, 0.8f);
  titleText.AddComponent<Blink>();
  gm.SettingButton = &b.Obj("SettingButton", &canvas, {-8.0f, -4.35f, 0.0f});
  b.ButtonObj(*gm.SettingButton, gm, "SettingPushTrue", "SettingButtonSprite", 1.1f, 1.1f);
  gm.CreditButton = &b.Obj("CreditButton", &canvas, {-6.7f, -4.35f, 0.0f});
  b.ButtonObj(*gm.CreditButton, gm, "CreditPushTrue", "CreditButtonSprite", 1.1f, 1.1f);
  gm.PrivacyPolicyButton = &b.Obj("PrivacyPolicyButton", &canvas, {-5.4f, -4.35f, 0.0f});
  b.ButtonObj(*gm.PrivacyPolicyButton, gm, "URL_PrivacyPolicy", "PrivacyPolicyButtonSprite", 1.1f, 1.1f);

  // ---- Panels. ----
  BuildSettingPanel(b, gm, canvas);
  BuildCreditPanel(b, gm, canvas);
  GameObject& ask = Panel(b, canvas, "Ask", gm.AskPanel);
  b.Label(b.Obj("AskText", &ask, {0.0f, 1.2f, 0.0f}), "WATCH AN ADVERT\nTO UNLOCK THIS?", 0.55f, 9.0f, 1.6f);
  b.ButtonObj(b.Obj("AskYesButton", &ask, {-2.0f, -1.5f, 0.0f}), gm, "RewardAskYes", "YesButtonSprite", 2.0f, 0.9f);
  b.ButtonObj(b.Obj("AskNoButton", &ask, {2.0f, -1.5f, 0.0f}), gm, "RewardAskNo", "NoButtonSprite", 2.0f, 0.9f);
  GameObject& rewardTest = b.Obj("RewardTestImage", &canvas);
  gm.RewardTestImage = &b.Img(rewardTest, "SmallButtonSprite", 2.4f, 0.8f);
  rewardTest.SetActive(false);

  // ---- The loading cover, over everything. ----
  GameObject& loading = b.Obj("Loading", &canvas);
  gm.Loading = &loading;
  gm.LoadingImage = &b.Img(b.Obj("LoadingImage", &loading), "Loading1", kViewW, kViewH, true);
  // The cover breathes gently while the player waits.
  gm.LoadingImage->gameObject().AddComponent<Blink2>();

  // ---- Adverts: the interstitial of the game over, the rewarded unlock, the title banner. ----
  GameObject& adsObj = b.Obj("Ads", nullptr);
  InterstitialAdTest& interstitial = adsObj.AddComponent<InterstitialAdTest>();
  interstitial.GameManagerScript = &gm;
  interstitial.configuredUnit = settings.interstitialUnit;
  gm.InterstitialAdTestScript = &interstitial;
  RewardAdTest& reward = adsObj.AddComponent<RewardAdTest>();
  reward.GameManagerScript = &gm;
  reward.SoundManagerScript = &sm;
  reward.configuredUnit = settings.rewardedUnit;
  gm.RewardAdTestScript = &reward;
  adsObj.AddComponent<StartWindow>();
  // The advert menu: a small button on the start screen shows and hides "no adverts", which
  // leads to the store page.
  GameObject& adMenu = b.Obj("AdMenuButton", &start, {-7.9f, 4.35f, 0.0f});
  b.ButtonObj(adMenu, gm, "PlayCymbal", "SmallButtonSprite", 1.2f, 0.6f);
  b.Label(b.Obj("AdMenuLabel", &adMenu), "ADS", 0.3f, 1.2f, 0.6f);
  GameObject& noAds = b.Obj("disableAdsButton", &start, {-6.3f, 4.35f, 0.0f});
  b.Img(noAds, "SmallButtonSprite", 1.8f, 0.6f, true);
  Button& noAdsButton = noAds.AddComponent<Button>();
  noAdsButton.onClick.push_back([&gm] { gm.OpenStorePage(); });
  b.Label(b.Obj("disableAdsLabel", &noAds), "NO ADS", 0.3f, 1.8f, 0.6f);
  DisableButton& toggle = adMenu.AddComponent<DisableButton>();
  toggle.disableAdsButton = &noAdsButton;
  b.Btn(adMenu, toggle, "MenuOpen");

  // The arrows' watcher comes last: it reads the pointer after everything else has moved.
  GameObject& tap = b.Obj("TapArrowKey", nullptr);
  TapArrowKey& keys = tap.AddComponent<TapArrowKey>();
  keys.mainCamera = &camObj;
  keys.GameManagerScript = &gm;
  for (const auto& [name, field] : ArrowFields(keys)) *field = scene.Find(name);
  return true;
}

}  // namespace zoki

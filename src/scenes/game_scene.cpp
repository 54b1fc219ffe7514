// The game scene's builder. Objects are named after the GameManager field that refers to them;
// where a field names a picture of an object (Zoki and ZokiImage), the picture is a child object
// of its own. Layout is in world units under one orthographic camera showing 16 × 9 units; the
// board is one unit a cell.
#include "scenes/game_scene.hpp"

#include <string>

#include "board/board.hpp"
#include "board/enemy.hpp"
#include "board/guitar.hpp"
#include "game/game_manager.hpp"
#include "game/zoki.hpp"
#include "platform/engine/binding.hpp"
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
    img.sprite = sprites_.Get(sprite, w, h);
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
    Image& img = b.Img(t, "Enemy" + std::to_string(kind), 1.0f, 1.0f);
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

}  // namespace

void BuildGameScene(Scene& scene, GameSceneServices& services) {
  Builder b(scene);

  // The game manager comes first, so the beat clock steps before anything else looks at it.
  GameObject& gmObj = b.Obj("GameManager", nullptr);
  GameManager& gm = gmObj.AddComponent<GameManager>();
  SoundManager& sm = gmObj.AddComponent<SoundManager>();
  sm.GameManagerScript = &gm;
  sm.SE = services.se;
  sm.onPlay = &services.onCue;
  gm.SoundManagerScript = &sm;

  GameObject& camObj = b.Obj("Main Camera", nullptr);
  Camera& cam = camObj.AddComponent<Camera>();
  cam.orthographicSize = 4.5f;
  scene.mainCamera = &cam;
  // The design is 16:9 landscape: a narrower screen widens the view to keep the whole width.
  CameraAspect& aspect = camObj.AddComponent<CameraAspect>();
  aspect.camera = &cam;
  aspect.baseWidth = 16.0f;
  aspect.baseHeight = 9.0f;

  gm.Sound = &b.Obj("Sound", nullptr);

  // Sprites the game manager swaps in, named after its fields.
  gm.Title2Sprite = b.SpriteOf("Title2Sprite", 16, 9);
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
  gm.Loading1 = b.SpriteOf("Loading1", 16, 9);
  gm.Loading2 = b.SpriteOf("Loading2", 16, 9);
  gm.GridSprite.clear();
  for (int d = 0; d < 3; ++d) gm.GridSprite.push_back(b.SpriteOf("GridSprite[" + std::to_string(d) + "]", 8, 5));
  gm.GaugeSprite.clear();
  for (int k = 0; k <= 10; ++k) gm.GaugeSprite.push_back(b.SpriteOf("GaugeSprite[" + std::to_string(k) + "]", 0.8f, 0.8f));
  gm.EnemyActive.assign(10, 0);

  GameObject& canvas = b.Obj("Canvas", nullptr);
  gm.Canvas = &canvas;
  b.Img(b.Obj("StageBackground", &canvas), "StageBackground", 16, 9);

  // ---- The play area. ----
  GameObject& group = b.Obj("GameGroup", &canvas, {-3.0f, -0.2f, 0.0f});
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

  GameObject& bpmText = b.Obj("BPMText", &canvas, {5.6f, 3.6f, 0.0f});
  gm.BPMText = &b.Label(bpmText, "120", 0.9f, 3.0f, 1.0f);
  GameObject& highText = b.Obj("HighScoreText", &canvas, {5.6f, 2.4f, 0.0f});
  gm.HighScoreText = &b.Label(highText, HighScoreLabel(0), 0.4f, 3.0f, 1.0f);

  // ---- The start screen. ----
  GameObject& start = b.Obj("StartGroup", &canvas);
  gm.StartGroup = &start;
  b.ButtonObj(b.Obj("StartButton", &start, {5.2f, -3.4f, 0.0f}), gm, "StartFunction", "StartButtonSprite", 3.0f, 1.1f);
  struct Choice {
    const char* obj;
    const char* image;
    const char* sprite;
    const char* op;
    float x, y, w;
    GameObject** objField;
    Image** imageField;
  };
  const Choice choices[] = {
      {"Easyobj", "EasyImage", "EasySprite", "EasyPush", 3.9f, 1.0f, 2.4f, &gm.Easyobj, &gm.EasyImage},
      {"Normalobj", "NormalImage", "NormalSprite", "NormalPush", 3.9f, 0.0f, 2.4f, &gm.Normalobj, &gm.NormalImage},
      {"Hardobj", "HardImage", "HardSprite", "HardPush", 3.9f, -1.0f, 2.4f, &gm.Hardobj, &gm.HardImage},
      {"BPM120obj", "BPM120", "BPM120Sprite", "BPM120Push", 6.5f, 1.0f, 1.6f, &gm.BPM120obj, &gm.BPM120},
      {"BPM140obj", "BPM140", "BPM140Sprite", "BPM140Push", 6.5f, 0.0f, 1.6f, &gm.BPM140obj, &gm.BPM140},
      {"BPM180obj", "BPM180", "BPM180Sprite", "BPM180Push", 6.5f, -1.0f, 1.6f, &gm.BPM180obj, &gm.BPM180},
  };
  for (const Choice& c : choices) {
    GameObject& o = b.Obj(c.obj, &start, {c.x, c.y, 0.0f});
    *c.objField = &o;
    Image& img = b.Img(b.Obj(c.image, &o), c.sprite, c.w, 0.9f, true);
    img.color = Color32(255, 255, 255, 127);
    *c.imageField = &img;
    (void)c.op;  // the choice operations come with the menus
  }
  const struct {
    const char* name;
    const char* sprite;
    float x;
    Image** field;
  } hands[] = {{"RightHandImage", "RightHandSprite", 3.6f, &gm.RightHandImage},
               {"LeftHandImage", "LeftHandSprite", 5.0f, &gm.LeftHandImage},
               {"BothHandImage", "BothHandSprite", 6.4f, &gm.BothHandImage}};
  for (const auto& h : hands) {
    Image& img = b.Img(b.Obj(h.name, &start, {h.x, -2.1f, 0.0f}), h.sprite, 1.2f, 1.2f, true);
    img.color = Color32(255, 255, 255, 127);
    *h.field = &img;
  }

  // ---- Touch arrows, one group per hand layout (shown while a run is under way). ----
  gm.ArrowGroup_R = &b.Obj("ArrowGroup_R", &canvas);
  gm.ArrowGroup_L = &b.Obj("ArrowGroup_L", &canvas);
  gm.ArrowGroup_B = &b.Obj("ArrowGroup_B", &canvas);

  // ---- The result. ----
  GameObject& over = b.Obj("GameoverGroup", &canvas);
  gm.GameoverGroup = &over;
  b.Img(b.Obj("ResultPanel", &over, {4.6f, -0.6f, 0.0f}), "ResultPanelSprite", 6.0f, 3.75f);
  b.ButtonObj(b.Obj("RetryButton", &over, {4.6f, -1.4f, 0.0f}), gm, "RetryButton", "RetryButtonSprite", 3.0f, 1.1f);
  GameObject& tweet = b.Obj("TweetButton", &over, {3.4f, 0.3f, 0.0f});
  b.Img(tweet, "TweetButtonSprite", 1.1f, 1.1f, true);
  gm.TweetButton = &tweet;
  b.Img(b.Obj("RankingButton", &over, {5.8f, 0.3f, 0.0f}), "RankingButtonSprite", 1.1f, 1.1f, true);
  gm.ContinueGroup = &b.Obj("ContinueGroup", &canvas);
  gm.ContinueGroup->SetActive(false);

  // ---- The title, over the start screen. ----
  GameObject& title = b.Obj("Title", &canvas);
  gm.Title = &title;
  Button& titleButton = title.AddComponent<Button>();
  BindButton(titleButton, gm, "TitleClick");
  Image& titleImage = b.Img(b.Obj("TitleImage", &title), "TitleSprite", 16, 9, true);
  gm.TitleImage = &titleImage;
  GameObject& titleText = b.Obj("TitleText", &canvas, {0.0f, -3.0f, 0.0f});
  gm.TitleText = &titleText;
  b.Label(titleText, "TAP TO START", 0.6f, 8.0f, 0.8f);
  titleText.AddComponent<Blink>();
  gm.SettingButton = &b.Obj("SettingButton", &canvas, {-7.0f, -3.8f, 0.0f});
  b.Img(*gm.SettingButton, "SettingButtonSprite", 1.1f, 1.1f, true);
  gm.CreditButton = &b.Obj("CreditButton", &canvas, {-5.7f, -3.8f, 0.0f});
  b.Img(*gm.CreditButton, "CreditButtonSprite", 1.1f, 1.1f, true);
  gm.PrivacyPolicyButton = &b.Obj("PrivacyPolicyButton", &canvas, {-4.4f, -3.8f, 0.0f});
  b.Img(*gm.PrivacyPolicyButton, "PrivacyPolicyButtonSprite", 1.1f, 1.1f, true);

  // ---- Panels. ----
  GameObject& settings = b.Obj("SettingPanel", &canvas);
  gm.SettingPanel = &settings;
  b.Img(settings, "PanelSprite", 10, 6.5f, true);
  GameObject& slider = b.Obj("m_Slider", &settings, {0.0f, 0.0f, 0.0f});
  Slider& s = slider.AddComponent<Slider>();
  s.trackWidth = 6.0f;
  s.trackHeight = 0.6f;
  gm.m_Slider = &s;
  GameObject& credits = b.Obj("CreditPanel", &canvas);
  gm.CreditPanel = &credits;
  b.Img(credits, "PanelSprite", 10, 6.5f, true);
  GameObject& ask = b.Obj("AskPanel", &canvas);
  gm.AskPanel = &ask;
  b.Img(ask, "PanelSprite", 10, 6.5f, true);
  GameObject& rewardTest = b.Obj("RewardTestImage", &canvas);
  gm.RewardTestImage = &b.Img(rewardTest, "SmallButtonSprite", 2.4f, 0.8f);
  rewardTest.SetActive(false);

  // ---- The loading cover, over everything. ----
  GameObject& loading = b.Obj("Loading", &canvas);
  gm.Loading = &loading;
  gm.LoadingImage = &b.Img(b.Obj("LoadingImage", &loading), "Loading1", 16, 9, true);
  GameObject& loadingText = b.Obj("LoadingText", &loading, {0.0f, -3.2f, 0.0f});
  b.Label(loadingText, "NOW LOADING", 0.5f, 8.0f, 0.7f);
  loadingText.AddComponent<Blink2>();
}

void RegisterGameScene(Engine& engine, GameSceneServices& services) {
  engine.RegisterScene(kGameSceneName, [&services](Scene& scene) { BuildGameScene(scene, services); });
}

}  // namespace zoki

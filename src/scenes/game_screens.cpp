// The screens of the game scene: the play area, the labels along the top, the start screen, the
// result and the title.
#include <string>
#include <vector>

#include "board/board.hpp"
#include "board/enemy.hpp"
#include "board/guitar.hpp"
#include "game/zoki.hpp"
#include "scenes/game_screens.hpp"
#include "ui/blink.hpp"

namespace zoki::screens {

namespace {

using namespace layout;

// The highlight tint a choice starts with before start-up lights the chosen one.
const Color kUnchosen = Color32(255, 255, 255, 127);

// One template per enemy kind; the spawner copies them.
void EnemyTemplates(SceneBuilder& b, GameManager& gm) {
  gm.EnemyTemplate.assign(10, nullptr);
  for (std::int32_t kind = 1; kind <= 10; ++kind) {
    GameObject& t = b.scene().CreateTemplate("Enemy" + std::to_string(kind));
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
    // A kind is on the board once at a time, but a spent walker and the replacement of the same
    // kind that it asks for meet in one frame: two spares of each, and no walker's creation
    // touches the heap.
    b.scene().MakeSpares(t, 2);
  }
}

}  // namespace

void PlayArea(SceneBuilder& b, GameManager& gm, GameObject& canvas) {
  // Placed for the right hand until start-up applies the stored layout.
  GameObject& group = b.Obj("GameGroup", &canvas, {-2.66f, kBoardMiddleY, 0.0f});
  gm.GameGroup = &group;
  gm.GridImage = &b.Img(b.Obj("GridImage", &group), "GridSprite[1]", static_cast<float>(board::kColumns),
                              static_cast<float>(board::kRows));
  gm.Boxes.assign(board::kCells, nullptr);
  for (std::int32_t n = 1; n <= board::kCells; ++n) {
    GameObject& cell = b.Obj("Box" + std::to_string(n), &group, board::CellPosition(n));
    Image& img = b.Img(cell, "BoxSprite", kCell, kCell);
    img.color = Color32(255, 255, 255, 0);  // transparent until a flash lights it
    gm.Boxes[static_cast<std::size_t>(n - 1)] = &cell;
  }

  GameObject& guitarObj = b.Obj("GuitarObject", &group, board::CellPosition(board::kGuitarCell));
  gm.GuitarObject = &guitarObj;
  Image& guitarImage = b.Img(guitarObj, "GuitarSprite", kCell, kCell);
  Guitar& guitar = guitarObj.AddComponent<Guitar>();
  guitar.MyImage = &guitarImage;
  gm.GuitarScript = &guitar;

  // New walkers wait here unseen, far below the board, until their first move.
  GameObject& spawn = b.Obj("EnemyRepopPoint", &group, {0.0f, -20.0f, 0.0f});
  spawn.ReserveChildren(32);  // every walker is its child
  gm.EnemyRepopPoint = &spawn;
  EnemyTemplates(b, gm);

  GameObject& zokiObj = b.Obj("Zoki", &group, board::CellPosition(board::StartCell(1)));
  gm.Zoki = &zokiObj;
  Zoki& zoki = zokiObj.AddComponent<Zoki>();
  zoki.GameManagerScript = &gm;
  zoki.SoundManagerScript = gm.SoundManagerScript;
  Collider2D& zokiCollider = zokiObj.AddComponent<Collider2D>();
  zokiCollider.width = 0.8f;
  zokiCollider.height = 0.8f;
  zokiCollider.isTrigger = true;
  gm.ZokiImage = &b.Img(b.Obj("ZokiImage", &zokiObj), "ZokiSprite", kCell, kCell);

  GameObject& gauge = b.Obj("GaugeGroup", &group, {0.0f, 3.05f, 0.0f});
  gm.Gauge.clear();
  for (int i = 0; i < 6; ++i) {
    GameObject& slot = b.Obj("Gauge[" + std::to_string(i) + "]", &gauge, {-3.0f + 1.2f * static_cast<float>(i), 0.0f, 0.0f});
    gm.Gauge.push_back(&b.Img(slot, i < 5 ? "GaugeSprite[0]" : "GaugeExtraSprite", 0.8f, 0.8f));
  }
}

void TopLabels(SceneBuilder& b, GameManager& gm, GameObject& canvas) {
  GameObject& bpmText = b.Obj("BPMText", &canvas, {-6.6f, 4.15f, 0.0f});
  gm.BPMText = &b.Label(bpmText, "120", 1.1f, 3.0f, 1.2f);
  b.Label(b.Obj("BPMCaption", &canvas, {-6.6f, 3.35f, 0.0f}), "BPM", 0.4f, 3.0f, 0.5f);
  GameObject& highText = b.Obj("HighScoreText", &canvas, {-3.8f, 4.0f, 0.0f});
  gm.HighScoreText = &b.Label(highText, HighScoreLabel(0), 0.45f, 3.6f, 1.2f);
}

GameObject& StartScreen(SceneBuilder& b, GameManager& gm, GameObject& canvas) {
  GameObject& start = b.Obj("StartGroup", &canvas);
  gm.StartGroup = &start;
  b.ButtonObj(b.Obj("StartButton", &start, {1.4f, kTopRowY, 0.0f}), gm, "StartFunction", "StartButtonSprite", kWideButtonW,
              kWideButtonH);
  // The difficulty and tempo buttons: an object the hand layout places, with its picture (the
  // button) as a child.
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
      {"Easyobj", "EasyImage", "EasySprite", {"EasyPush"}, kDifficultyW, &gm.Easyobj, &gm.EasyImage},
      {"Normalobj", "NormalImage", "NormalSprite", {"NormalPush"}, kDifficultyW, &gm.Normalobj, &gm.NormalImage},
      {"Hardobj", "HardImage", "HardSprite", {"HardPush"}, kDifficultyW, &gm.Hardobj, &gm.HardImage},
      {"BPM120obj", "BPM120", "BPM120Sprite", {"BPM120Push"}, kTempoW, &gm.BPM120obj, &gm.BPM120},
      {"BPM140obj", "BPM140", "BPM140Sprite", {"BPM140SE", "BPM140Push"}, kTempoW, &gm.BPM140obj, &gm.BPM140},
      {"BPM180obj", "BPM180", "BPM180Sprite", {"BPM180SE", "BPM180Push"}, kTempoW, &gm.BPM180obj, &gm.BPM180},
  };
  for (const Choice& c : choices) {
    GameObject& o = b.Obj(c.obj, &start);
    *c.objField = &o;
    GameObject& pic = b.Obj(c.image, &o);
    Image& img = b.Img(pic, c.sprite, c.w, kChoiceH, true);
    img.color = kUnchosen;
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
    Image& img = b.ButtonObj(b.Obj(h.name, &start, {h.x, kTopRowY, 0.0f}), gm, h.op, h.sprite, kHandButton, kHandButton);
    img.color = kUnchosen;
    *h.field = &img;
  }
  return start;
}

void Result(SceneBuilder& b, GameManager& gm, GameObject& canvas) {
  GameObject& over = b.Obj("GameoverGroup", &canvas);
  gm.GameoverGroup = &over;
  b.ButtonObj(b.Obj("RetryButton", &over, {1.4f, kTopRowY, 0.0f}), gm, "RetryButton", "RetryButtonSprite", kWideButtonW,
              kWideButtonH);
  b.Label(b.Obj("GameoverText", &over, {1.4f, 2.9f, 0.0f}), "GAME OVER", 0.5f, 6.0f, 0.7f);
  GameObject& tweet = b.Obj("TweetButton", &over, {6.2f, kBoardMiddleY, 0.0f});
  b.Img(tweet, "TweetButtonSprite", kRoundButton, kRoundButton, true);
  gm.TweetButton = &tweet;
  gm.ContinueGroup = &b.Obj("ContinueGroup", &canvas);
  gm.ContinueGroup->SetActive(false);
}

void Title(SceneBuilder& b, GameManager& gm, GameObject& canvas) {
  GameObject& title = b.Obj("Title", &canvas);
  gm.Title = &title;
  Image& titleImage = b.Img(b.Obj("TitleImage", &title), "TitleSprite", kViewW, kViewH, true);
  b.Btn(*titleImage.gameObject().parent(), gm, "TitleClick");
  gm.TitleImage = &titleImage;
  GameObject& titleText = b.Obj("TitleText", &canvas, {0.0f, -3.3f, 0.0f});
  gm.TitleText = &titleText;
  b.Label(titleText, "TAP TO START", 0.6f, 8.0f, 0.8f);
  titleText.AddComponent<Blink>();
  const struct {
    const char* name;
    const char* op;
    const char* sprite;
    float x;
    GameObject** field;
  } buttons[] = {{"SettingButton", "SettingPushTrue", "SettingButtonSprite", -8.0f, &gm.SettingButton},
                 {"CreditButton", "CreditPushTrue", "CreditButtonSprite", -6.7f, &gm.CreditButton},
                 {"PrivacyPolicyButton", "URL_PrivacyPolicy", "PrivacyPolicyButtonSprite", -5.4f, &gm.PrivacyPolicyButton}};
  for (const auto& r : buttons) {
    *r.field = &b.Obj(r.name, &canvas, {r.x, kBottomRowY, 0.0f});
    b.ButtonObj(**r.field, gm, r.op, r.sprite, kRoundButton, kRoundButton);
  }
}

}  // namespace zoki::screens

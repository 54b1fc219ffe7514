// The screens of the game scene: the play area, the labels along the top, the start screen, the
// result and the title.
#include <string>
#include <vector>

#include "board/board.hpp"
#include "board/enemy.hpp"
#include "board/guitar.hpp"
#include "game/result_panel.hpp"
#include "game/zoki.hpp"
#include "menus/choice_marker.hpp"
#include "scenes/game_screens.hpp"
#include "ui/blink.hpp"
#include "ui/fill_follower.hpp"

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
  // The board stays where the hand layout puts it on a wide screen; in portrait it goes across
  // the top.
  b.Place(group, Edge::None, std::nullopt, ScreenLayout::Same(portrait::kBoard), Edge::Top);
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
  // The burst that marks the pickup clearing the board: shown by the guitar, over the cell.
  GameObject& burstObj = b.Obj("GuitarBurst", &guitarObj);
  Image& burstImage = b.Img(burstObj, "BurstSprite", 2.4f, 2.4f);
  burstImage.color = Color32(255, 255, 255, 0);
  guitar.BurstImage = &burstImage;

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
  GameObject& bpmText = b.Obj("BPMText", &canvas, kBpmAt);
  gm.BPMText = &b.Label(bpmText, "120", 1.1f, 3.0f, 1.2f);
  b.Place(bpmText, Edge::Left, std::nullopt, ScreenLayout::Same(portrait::kBpm), Edge::Top);
  GameObject& caption = b.Obj("BPMCaption", &canvas, kBpmCaptionAt);
  b.Label(caption, "BPM", 0.4f, 3.0f, 0.5f);
  b.Place(caption, Edge::Left, std::nullopt, ScreenLayout::Same(portrait::kBpmCaption), Edge::Top);
  GameObject& highText = b.Obj("HighScoreText", &canvas, kHighScoreAt);
  gm.HighScoreText = &b.Label(highText, HighScoreLabel(0), 0.45f, 3.6f, 1.2f);
  b.Place(highText, Edge::Left, std::nullopt, ScreenLayout::Same(portrait::kHighScore), Edge::Top);
}

GameObject& StartScreen(SceneBuilder& b, GameManager& gm, GameObject& canvas) {
  GameObject& start = b.Obj("StartGroup", &canvas);
  gm.StartGroup = &start;
  GameObject& startButton = b.Obj("StartButton", &start, kStartButtonAt);
  b.ButtonObj(startButton, gm, "StartFunction", "StartButtonSprite", kWideButtonW, kWideButtonH);
  b.Place(startButton, Edge::None, std::nullopt, ScreenLayout::Same(portrait::kStartButton), Edge::Bottom);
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
    Spot portrait;
  };
  namespace p = portrait;
  const Choice choices[] = {
      {"Easyobj", "EasyImage", "EasySprite", {"EasyPush"}, kDifficultyW, &gm.Easyobj, &gm.EasyImage,
       {{p::kDifficultyX[0], p::kDifficultyY, 0.0f}}},
      {"Normalobj", "NormalImage", "NormalSprite", {"NormalPush"}, kDifficultyW, &gm.Normalobj, &gm.NormalImage,
       {{p::kDifficultyX[1], p::kDifficultyY, 0.0f}}},
      {"Hardobj", "HardImage", "HardSprite", {"HardPush"}, kDifficultyW, &gm.Hardobj, &gm.HardImage,
       {{p::kDifficultyX[2], p::kDifficultyY, 0.0f}}},
      {"BPM120obj", "BPM120", "BPM120Sprite", {"BPM120Push"}, kTempoW, &gm.BPM120obj, &gm.BPM120, {{p::kTempoX[0], p::kTempoY, 0.0f}}},
      {"BPM140obj", "BPM140", "BPM140Sprite", {"BPM140SE", "BPM140Push"}, kTempoW, &gm.BPM140obj, &gm.BPM140,
       {{p::kTempoX[1], p::kTempoY, 0.0f}}},
      {"BPM180obj", "BPM180", "BPM180Sprite", {"BPM180SE", "BPM180Push"}, kTempoW, &gm.BPM180obj, &gm.BPM180,
       {{p::kTempoX[2], p::kTempoY, 0.0f}}},
  };
  for (const Choice& c : choices) {
    GameObject& o = b.Obj(c.obj, &start);
    *c.objField = &o;
    // Placed by the hand layout; out with the screen's edge on a wide screen.
    b.Place(o, Edge::Outward, std::nullopt, ScreenLayout::Same(c.portrait), Edge::Top);
    GameObject& pic = b.Obj(c.image, &o);
    Image& img = b.Img(pic, c.sprite, c.w, kChoiceH, true);
    img.color = kUnchosen;
    for (const char* op : c.ops) b.Btn(pic, gm, op);
    *c.imageField = &img;
  }
  // Which choice is chosen, at a glance: brackets around it (the tints stay as they are).
  const struct {
    const char* name;
    const char* sprite;
    float w;
    ChoiceMarker::Row row;
  } markers[] = {{"DifficultyMarker", "ChosenMarkerWide", kDifficultyW, ChoiceMarker::Row::Difficulty},
                 {"TempoMarker", "ChosenMarkerNarrow", kTempoW, ChoiceMarker::Row::Tempo}};
  for (const auto& m : markers) {
    GameObject& o = b.Obj(m.name, &start);
    ChoiceMarker& marker = o.AddComponent<ChoiceMarker>();
    marker.GameManagerScript = &gm;
    marker.row = m.row;
    marker.image = &b.Img(o, m.sprite, m.w + kMarkerMargin, kChoiceH + kMarkerMargin);
  }
  const struct {
    const char* name;
    const char* sprite;
    const char* op;
    int layout;
    Image** field;
  } hands[] = {{"RightHandImage", "RightHandSprite", "RightHandPush", 0, &gm.RightHandImage},
               {"LeftHandImage", "LeftHandSprite", "LeftHandPush", 1, &gm.LeftHandImage},
               {"BothHandImage", "BothHandSprite", "BothHandPush", 2, &gm.BothHandImage}};
  for (const auto& h : hands) {
    GameObject& o = b.Obj(h.name, &start, {kHandButtonX[h.layout], kTopRowY, 0.0f});
    Image& img = b.ButtonObj(o, gm, h.op, h.sprite, kHandButton, kHandButton);
    img.color = kUnchosen;
    *h.field = &img;
    b.Place(o, Edge::Right, std::nullopt, ScreenLayout::Same({{portrait::kHandButtonX[h.layout], portrait::kHandButtonsY, 0.0f}}),
            Edge::Bottom);
  }
  return start;
}

void Result(SceneBuilder& b, GameManager& gm, GameObject& canvas) {
  GameObject& over = b.Obj("GameoverGroup", &canvas);
  gm.GameoverGroup = &over;
  // The panel: what happened, on which difficulty, the best so far and whether this run set it.
  GameObject& panel = b.Obj("ResultPanel", &over);
  b.Place(panel, Edge::Outward, kResultPanelAt, ScreenLayout::Same(portrait::kResultPanel), Edge::Top);
  b.Img(b.Obj("ResultPanelImage", &panel), "ResultPanelSprite", kResultPanelW, kResultPanelH);
  ResultPanel& result = panel.AddComponent<ResultPanel>();
  gm.ResultPanelScript = &result;
  b.Label(b.Obj("GameoverText", &panel, kResultTitleAt), "GAME OVER", 0.5f, kResultPanelW, 0.7f);
  result.TempoText = &b.Label(b.Obj("ResultTempoText", &panel, kResultTempoAt), "", 1.1f, 3.0f, 1.2f);
  b.Label(b.Obj("ResultTempoCaption", &panel, kResultTempoCaptionAt), "BPM", 0.35f, 3.0f, 0.5f);
  result.DifficultyText = &b.Label(b.Obj("ResultDifficultyText", &panel, kResultDifficultyAt), "", 0.4f, 3.2f, 0.6f);
  result.BestText = &b.Label(b.Obj("ResultBestText", &panel, kResultBestAt), "", 0.3f, 3.2f, 0.5f);
  GameObject& newBest = b.Obj("NewBestText", &panel, kResultNewBestAt);
  result.NewBestText = &b.Label(newBest, "NEW BEST", 0.4f, 3.2f, 0.6f);
  result.NewBestText->color = Color32(255, 194, 26, 255);
  newBest.AddComponent<Blink2>();
  // One row under the panel: RETRY, share (placed by the hand layout), ranking.
  GameObject& retry = b.Obj("RetryButton", &over, kRetryAt[0].at);
  b.ButtonObj(retry, gm, "RetryButton", "RetryButtonSprite", kWideButtonW, kWideButtonH);
  b.Place(retry, Edge::Outward, kRetryAt, ScreenLayout::Same(portrait::kRetry), Edge::Bottom);
  GameObject& tweet = b.Obj("TweetButton", &over, {6.2f, kBoardMiddleY, 0.0f});
  b.ButtonObj(tweet, gm, "TweetFunction", "TweetButtonSprite", kRoundButton, kRoundButton);
  gm.TweetButton = &tweet;
  b.Place(tweet, Edge::Outward, std::nullopt, ScreenLayout::Same(portrait::kTweet), Edge::Bottom);
  GameObject& ranking = b.Obj("RankingButton", &over, kRankingAt[0].at);
  b.ButtonObj(ranking, gm, "RankingTrue", "RankingButtonSprite", kRoundButton, kRoundButton);
  b.Place(ranking, Edge::Outward, kRankingAt, ScreenLayout::Same(portrait::kRanking), Edge::Bottom);
  gm.ContinueGroup = &b.Obj("ContinueGroup", &canvas);
  gm.ContinueGroup->SetActive(false);
}

void Title(SceneBuilder& b, GameManager& gm, GameObject& canvas) {
  GameObject& title = b.Obj("Title", &canvas);
  gm.Title = &title;
  // Around the title picture, on a screen of another shape, its stage carries on; it wipes away
  // with the picture.
  Image& backdrop = b.Img(b.Obj("TitleBackdrop", &title), "TitleBackdrop", kBackdropW, kBackdropH, true);
  b.Cover(backdrop, true, true);  // at 16:9 the picture itself covers the screen
  GameObject& imageObj = b.Obj("TitleImage", &title);
  Image& titleImage = b.Img(imageObj, "TitleSprite", kViewW, kViewH, true);
  b.Btn(title, gm, "TitleClick");
  gm.TitleImage = &titleImage;
  b.Place(imageObj, Edge::None, std::nullopt, ScreenLayout::Same(portrait::kTitleImage), Edge::Top);
  FillFollower& follow = backdrop.gameObject().AddComponent<FillFollower>();
  follow.image = &backdrop;
  follow.leader = &titleImage;
  GameObject& titleText = b.Obj("TitleText", &canvas, kTitlePromptAt);
  gm.TitleText = &titleText;
  b.Label(titleText, "TAP TO START", 0.6f, 8.0f, 0.8f);
  titleText.AddComponent<Blink>();
  b.Place(titleText, Edge::None, std::nullopt, ScreenLayout::Same(portrait::kTitlePrompt), Edge::Top);
  const struct {
    const char* name;
    const char* op;
    const char* sprite;
    int k;
    GameObject** field;
  } buttons[] = {{"SettingButton", "SettingPushTrue", "SettingButtonSprite", 0, &gm.SettingButton},
                 {"CreditButton", "CreditPushTrue", "CreditButtonSprite", 1, &gm.CreditButton},
                 {"PrivacyPolicyButton", "URL_PrivacyPolicy", "PrivacyPolicyButtonSprite", 2, &gm.PrivacyPolicyButton}};
  for (const auto& r : buttons) {
    *r.field = &b.Obj(r.name, &canvas, {kTitleButtonX[r.k], kBottomRowY, 0.0f});
    b.ButtonObj(**r.field, gm, r.op, r.sprite, kRoundButton, kRoundButton);
    b.Place(**r.field, Edge::Left, std::nullopt,
            ScreenLayout::Same({{portrait::kTitleButtonX[r.k], portrait::kTitleButtonsY, 0.0f}}), Edge::Bottom);
  }
}

}  // namespace zoki::screens

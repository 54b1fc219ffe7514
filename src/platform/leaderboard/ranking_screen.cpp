/*
 * Draws the leaderboard over the game as a tree of scene objects that is built once and then
 * refilled. Show looks the panel up by its root name, builds it if there is none, and writes the
 * view into the children it finds by name, so the names given while building must match those
 * looked up later. The watch buttons share the list of places with Show, which rewrites it for
 * each view. Closing destroys the panel first and then calls onClosed.
 */
#include "platform/leaderboard/ranking_screen.hpp"

#include <algorithm>
#include <string>

namespace zoki::leaderboard {

namespace {

// The layout, in world units from the view's centre (the view is 10 units high).
constexpr float kFrameW = 9.0f;
constexpr float kFrameH = 9.4f;
constexpr float kTitleY = 4.05f;
constexpr float kTopRowY = 3.25f;   // row 0; the top rows go down from here
constexpr float kNearRowY = -2.15f;  // row 10, the first of those around the player
constexpr float kRowStep = 0.5f;
constexpr float kGapY = -1.7f;
constexpr float kRowFont = 0.36f;
constexpr float kRankX = -3.5f;
constexpr float kRankW = 1.0f;
constexpr float kNameX = -0.4f;
constexpr float kNameW = 4.6f;
constexpr float kScoreX = 2.5f;
constexpr float kScoreW = 1.8f;
// The watch button at the right end of each top row.
constexpr float kWatchX = 3.9f;
constexpr float kWatchW = 0.9f;
constexpr float kWatchFont = 0.26f;
constexpr float kCloseX = 4.0f;
constexpr float kCloseY = 4.1f;
constexpr float kClose = 0.8f;

const Color kWhite = Color32(255, 255, 255, 255);
const Color kGold = Color32(255, 194, 26, 255);

float RowY(int i) { return i < 10 ? kTopRowY - kRowStep * static_cast<float>(i) : kNearRowY - kRowStep * static_cast<float>(i - 10); }

std::string Indexed(const char* name, int i) { return std::string(name) + "[" + std::to_string(i) + "]"; }

GameObject& Child(Scene& s, GameObject& parent, const std::string& name, Vec3 at) {
  GameObject& o = s.CreateObject(name, &parent);
  o.SetLocalPosition(at);
  return o;
}

// Texts take no presses, so a press on a label lying over a button can still reach the button.
Text& Label(GameObject& o, float size, float w, Text::Align align) {
  Text& t = o.AddComponent<Text>();
  t.fontSize = size;
  t.width = w;
  t.height = size * 1.4f;
  t.align = align;
  t.raycastTarget = false;
  t.color = kWhite;
  return t;
}

Image& Plain(GameObject& o, float w, float h, Color color, bool blocks) {
  Image& img = o.AddComponent<Image>();
  img.sprite = nullptr;  // a plain rectangle of its colour
  img.width = w;
  img.height = h;
  img.color = color;
  img.raycastTarget = blocks;
  return img;
}

Text* TextOf(GameObject& root, const std::string& name) {
  for (GameObject* c : root.children()) {
    if (c->name() == name) return c->GetComponent<Text>();
  }
  return nullptr;
}

GameObject* ChildNamed(GameObject& root, const std::string& name) {
  for (GameObject* c : root.children()) {
    if (c->name() == name) return c;
  }
  return nullptr;
}

}  // namespace

// The panel is searched for on each call rather than kept as a pointer, which a scene load would
// leave dangling. One already destroyed counts as absent.
GameObject* RankingScreen::Live() const {
  Scene* s = engine_.activeScene();
  if (!s) return nullptr;
  GameObject* o = s->Find(kRootName);
  return o && !o->destroyed() ? o : nullptr;
}

GameObject& RankingScreen::Build(Scene& s) {
  const float halfH = s.mainCamera ? s.mainCamera->orthographicSize : 5.0f;
  // Half the view's width follows from the screen's shape: a half height of 5 units on a 1280 by
  // 720 screen gives 5 * 1280 / 720, about 8.9. The floor of 1 keeps a zero height from dividing.
  const float halfW = halfH * engine_.screenWidth / std::max(1.0f, engine_.screenHeight);
  const Vec3 centre = s.mainCamera ? s.mainCamera->gameObject().position() : Vec3{};
  GameObject& root = s.CreateObject(kRootName);
  root.SetLocalPosition({centre.x, centre.y, 0.0f});
  // The veil: nothing behind the screen can be pressed while it is open.
  Plain(root, 2.0f * halfW + 0.1f, 2.0f * halfH + 0.1f, Color32(6, 4, 14, 200), true);
  Plain(Child(s, root, "RankingFrame", {}), kFrameW, kFrameH, Color32(21, 12, 44, 250), true);
  Label(Child(s, root, "RankingTitle", {0.0f, kTitleY, 0.0f}), 0.6f, 6.0f, Text::Align::Center);
  Text& status = Label(Child(s, root, "RankingStatus", {0.0f, 0.6f, 0.0f}), 0.42f, kFrameW - 0.4f, Text::Align::Center);
  // Label's own height, 0.42 * 1.4 or about 0.59, is meant for one line; the unreachable text has
  // two.
  status.height = 2.0f;
  // Behind the rows, so it is drawn first.
  Plain(Child(s, root, "RankingMine", {}), kFrameW - 0.6f, kRowStep - 0.04f, Color32(214, 0, 196, 110), false);
  Label(Child(s, root, "RankingGap", {0.0f, kGapY, 0.0f}), kRowFont, 2.0f, Text::Align::Center).text = "\u22ef";
  for (int i = 0; i < kRows; ++i) {
    const float y = RowY(i);
    Label(Child(s, root, Indexed("RankingRank", i), {kRankX, y, 0.0f}), kRowFont, kRankW, Text::Align::Right);
    Label(Child(s, root, Indexed("RankingName", i), {kNameX, y, 0.0f}), kRowFont, kNameW, Text::Align::Left);
    Label(Child(s, root, Indexed("RankingScore", i), {kScoreX, y, 0.0f}), kRowFont, kScoreW, Text::Align::Right);
  }
  for (int i = 0; i < 10; ++i) {
    GameObject& watch = Child(s, root, Indexed("RankingWatch", i), {kWatchX, RowY(i), 0.0f});
    Plain(watch, kWatchW, kRowStep - 0.08f, Color32(214, 0, 196, 255), true);
    Label(Child(s, watch, Indexed("RankingWatchLabel", i), {}), kWatchFont, kWatchW, Text::Align::Center).text = "WATCH";
    Button& b = watch.AddComponent<Button>();
    // The button holds its row number, not a place, so a press uses the list as the latest Show
    // left it. The bound check covers a row beyond that list. The callback also holds this, so the
    // RankingScreen must outlive its buttons.
    b.onClick.push_back([this, i] {
      if (i < static_cast<int>(places_.size()) && onWatch) onWatch(places_[static_cast<std::size_t>(i)]);
    });
    b.boundNames.emplace_back("RankingScreen.Watch");
  }
  GameObject& close = Child(s, root, "RankingCloseButton", {kCloseX, kCloseY, 0.0f});
  Image& x = close.AddComponent<Image>();
  x.sprite = engine_.sprites.Get("CloseButtonSprite", kClose, kClose);
  x.width = kClose;
  x.height = kClose;
  x.raycastTarget = true;
  Button& b = close.AddComponent<Button>();
  b.onClick.push_back([this] { Close(); });
  b.boundNames.emplace_back("RankingScreen.Close");
  return root;
}

void RankingScreen::Show(const RankingView& view) {
  Scene* s = engine_.activeScene();
  if (!s) return;
  GameObject* live = Live();
  GameObject& root = live ? *live : Build(*s);

  if (Text* t = TextOf(root, "RankingTitle")) t->text = view.boardName;
  GameObject* status = ChildNamed(root, "RankingStatus");
  if (status) {
    const char* text = "";
    if (view.state == RankingView::State::Loading) text = kLoadingText;
    if (view.state == RankingView::State::Unreachable) text = kUnreachableText;
    status->GetComponent<Text>()->text = view.state == RankingView::State::Failed ? view.message : text;
    status->SetActive(view.state != RankingView::State::Shown);
  }

  places_.clear();
  for (const RankingView::Row& row : view.top) places_.push_back(row.place);
  for (int i = 0; i < 10; ++i) {
    if (GameObject* watch = ChildNamed(root, Indexed("RankingWatch", i))) {
      watch->SetActive(i < static_cast<int>(view.top.size()) && view.state == RankingView::State::Shown);
    }
  }
  // Hidden first, so a view without a row of the player's does not keep the marker of the view
  // before.
  GameObject* mine = ChildNamed(root, "RankingMine");
  if (mine) mine->SetActive(false);
  for (int i = 0; i < kRows; ++i) {
    const RankingView::Row* row = nullptr;
    if (i < 10 && i < static_cast<int>(view.top.size())) row = &view.top[static_cast<std::size_t>(i)];
    // Row 11, for example, takes nearMe[1]. Entries past ten top rows or three near rows have no
    // cells and are not shown; the player with the default one neighbour on each side fills the
    // three exactly.
    if (i >= 10 && i - 10 < static_cast<int>(view.nearMe.size())) row = &view.nearMe[static_cast<std::size_t>(i - 10)];
    const std::string cells[3] = {Indexed("RankingRank", i), Indexed("RankingName", i), Indexed("RankingScore", i)};
    const std::string texts[3] = {row ? std::to_string(row->rank) : "", row ? row->name : "",
                                  row ? std::to_string(row->score) : ""};
    for (int c = 0; c < 3; ++c) {
      GameObject* cell = ChildNamed(root, cells[c]);
      if (!cell) continue;
      cell->SetActive(row != nullptr);
      Text* t = cell->GetComponent<Text>();
      t->text = texts[c];
      // The cells are reused, so white has to be set again where an earlier view had the player's
      // row in gold.
      t->color = row && row->mine ? kGold : kWhite;
    }
    if (row && row->mine && mine) {
      mine->SetLocalPosition({0.0f, RowY(i), 0.0f});
      mine->SetActive(true);
    }
  }
  if (GameObject* gap = ChildNamed(root, "RankingGap")) gap->SetActive(!view.nearMe.empty());
}

// Does nothing when no panel is live, so onClosed is not called for a screen that is already gone.
// A live panel also means there is an active scene, which the Destroy call relies on.
void RankingScreen::Close() {
  GameObject* root = Live();
  if (!root) return;
  engine_.activeScene()->Destroy(*root);
  if (onClosed) onClosed();
}

}  // namespace zoki::leaderboard

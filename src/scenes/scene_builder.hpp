// What the builders of the game scene share: the layout of the screen, named once, and a small
// helper that makes objects, pictures, labels and bound buttons.
//
// Layout is in world units under one orthographic camera showing 16 × 9 units (10 high); the board
// is one unit a cell. Objects are named after the GameManager field that refers to them; where a
// field names a picture of an object (Zoki and ZokiImage), the picture is a child object of its
// own.
#pragma once

#include <optional>
#include <string>

#include "platform/engine/binding.hpp"
#include "platform/engine/engine.hpp"
#include "ui/screen_layout.hpp"

namespace zoki::layout {

using Spot = ScreenLayout::Spot;
using ByHand = ScreenLayout::ByHand;
using Edge = ScreenLayout::Edge;

// The landscape view: 10 units high, 16:9 wide; every placement of the hand layouts fits in it.
// On a wider screen the objects anchored at an edge move out with it (ScreenLayout).
inline constexpr float kViewH = kLandscapeFrameH;
inline constexpr float kViewW = kLandscapeFrameW;

// The backdrops (StageBackground, TitleBackdrop): larger than the view, so that centred they
// cover every screen from 4:3 to 21:9; a portrait screen scales them up.
inline constexpr float kBackdropW = 24.0f;
inline constexpr float kBackdropH = 13.5f;

// Rows of the screen.
inline constexpr float kTopRowY = 3.95f;            // the hand-layout buttons
inline constexpr float kBottomRowY = -4.35f;        // the title's round buttons
inline constexpr float kBoardMiddleY = -1.2333333f;  // level with the board's middle row

// Sizes of the buttons and pictures that appear more than once.
inline constexpr float kDifficultyW = 2.4f;  // Easy, Normal, Hard
inline constexpr float kTempoW = 1.6f;       // 120, 140, 180
inline constexpr float kChoiceH = 0.9f;
inline constexpr float kWideButtonW = 3.0f;  // start, retry
inline constexpr float kWideButtonH = 1.1f;
inline constexpr float kRoundButton = 1.1f;  // settings, credits, privacy policy, share, ranking
inline constexpr float kHandButton = 1.2f;
inline constexpr float kArrow = 1.4f;        // a touch arrow, square
inline constexpr float kArrowSpread = 1.5f;  // from a diamond's centre to each arrow
inline constexpr float kCell = 1.0f;
// The marker around the chosen difficulty and tempo: the button and a margin.
inline constexpr float kMarkerMargin = 0.4f;

// The labels along the top, left of the test banner's place (4.44 units wide at the top centre).
inline constexpr Vec3 kBpmAt{-7.6f, 4.05f, 0.0f};
inline constexpr Vec3 kBpmCaptionAt{-7.6f, 3.3f, 0.0f};
inline constexpr Vec3 kHighScoreAt{-5.2f, 3.9f, 0.0f};
// Kept free on the start screen for what the accounts bring: a ranking button beside the high
// score and a label with the current user under it.
inline constexpr Vec3 kStartRankingAt{-3.4f, 3.85f, 0.0f};
inline constexpr Vec3 kCurrentUserAt{-5.2f, 2.85f, 0.0f};
// START, under the banner's place; the hand layouts to its right.
inline constexpr Vec3 kStartButtonAt{1.4f, 3.6f, 0.0f};
inline constexpr float kHandButtonX[3] = {7.6f, 6.2f, 4.8f};  // right, left, both
// The advert menu of the start screen, bottom left, under the board.
inline constexpr Vec3 kAdMenuAt{-8.0f, -4.45f, 0.0f};
inline constexpr Vec3 kNoAdsAt{-6.4f, -4.45f, 0.0f};
// The title's prompt and round buttons.
inline constexpr Vec3 kTitlePromptAt{0.0f, -3.3f, 0.0f};
inline constexpr float kTitleButtonX[3] = {-8.0f, -6.7f, -5.4f};  // settings, credits, privacy

// Panels: a frame with a title band along its top, over a veil, with a close button in the band.
inline constexpr float kPanelW = 10.0f;
inline constexpr float kPanelH = 6.5f;
inline constexpr float kPanelBand = 1.0f;   // the title band's height (PanelSprite)
inline constexpr float kPanelInset = 0.625f;  // the inner frame's inset at the sides and bottom
inline constexpr float kPanelBorder = 0.25f;  // the frame's border, all round
inline constexpr float kPanelTitleY = kPanelH / 2.0f - (kPanelBand + kPanelBorder) / 2.0f;
inline constexpr float kPanelCloseX = 4.4f;
inline constexpr float kPanelCloseY = kPanelTitleY;
inline constexpr float kCloseButton = 0.8f;
// Kept free in the settings panel for the account button the accounts bring, beside TEST.
inline constexpr Vec3 kSettingsTestAt{-1.6f, -1.4f, 0.0f};
inline constexpr Vec3 kSettingsAccountAt{1.6f, -1.4f, 0.0f};

// The result: a panel beside the board (over its entry side with both hands), and under it one
// row with RETRY, the share button (which the hand layout places) and the ranking button,
// RETRY nearest the board.
inline constexpr float kResultPanelW = 6.8f;
inline constexpr float kResultPanelH = 3.4f;
inline constexpr float kResultBand = 0.8f;
inline constexpr ByHand kResultPanelAt{{{{5.15f, 1.45f, 0.0f}}, {{-5.15f, 1.45f, 0.0f}}, {{4.95f, 1.45f, 0.0f}}}};
inline constexpr ByHand kRetryAt{{{{3.1f, kBoardMiddleY, 0.0f}}, {{-3.1f, kBoardMiddleY, 0.0f}}, {{3.9f, kBoardMiddleY, 0.0f}}}};
inline constexpr ByHand kRankingAt{{{{7.6f, kBoardMiddleY, 0.0f}}, {{-7.6f, kBoardMiddleY, 0.0f}}, {{6.15f, kBoardMiddleY, 0.0f}}}};
// Inside the result panel, from its centre.
// The title in the band, clear of the frame's border above it (kPanelBorder).
inline constexpr Vec3 kResultTitleAt{0.0f, kResultPanelH / 2.0f - (kResultBand + kPanelBorder) / 2.0f, 0.0f};
inline constexpr Vec3 kResultTempoAt{-1.5f, 0.05f, 0.0f};
inline constexpr Vec3 kResultTempoCaptionAt{-1.5f, -0.8f, 0.0f};
inline constexpr Vec3 kResultDifficultyAt{1.5f, 0.4f, 0.0f};
inline constexpr Vec3 kResultBestAt{1.5f, -0.25f, 0.0f};
inline constexpr Vec3 kResultNewBestAt{1.5f, -0.95f, 0.0f};

// Portrait: a frame 9 units wide and at least 16 high, top 8, bottom -8. The board across the
// width at the top with the labels over it; below it the choices; at the bottom, under the
// thumbs, START and the hand layouts, the arrows of a run, the result's buttons. "Top" spots
// move up with the screen's top edge on a taller screen, "Bottom" ones down with its bottom.
namespace portrait {
inline constexpr Spot kBoard{{0.0f, 0.7f, 0.0f}};
inline constexpr Spot kBpm{{-3.1f, 5.9f, 0.0f}};
inline constexpr Spot kBpmCaption{{-1.7f, 5.75f, 0.0f}};
inline constexpr Spot kHighScore{{1.3f, 5.85f, 0.0f}};
inline constexpr Spot kStartRanking{{3.6f, 5.85f, 0.0f}};  // kept free, as in landscape
inline constexpr Spot kCurrentUser{{0.0f, 4.55f, 0.0f}};
inline constexpr float kDifficultyY = -2.75f;  // Top
inline constexpr float kDifficultyX[3] = {-2.85f, 0.0f, 2.85f};
inline constexpr float kTempoY = -3.95f;  // Top
inline constexpr float kTempoX[3] = {-2.0f, 0.0f, 2.0f};
inline constexpr Spot kStartButton{{0.0f, -5.4f, 0.0f}};  // Bottom
inline constexpr float kHandButtonsY = -6.9f;             // Bottom
inline constexpr float kHandButtonX[3] = {1.5f, -1.5f, 0.0f};  // right, left, both
inline constexpr Spot kAdMenu{{3.6f, -6.9f, 0.0f}};
inline constexpr Spot kNoAds{{-3.4f, -6.9f, 0.0f}};
// Arrows, a little larger than in landscape.
inline constexpr float kArrowScale = 1.15f;
inline constexpr float kArrowSpread = 1.7f;
inline constexpr Vec3 kDiamondRight{1.6f, -5.0f, 0.0f};  // Bottom; the left hand's is its mirror
inline constexpr Vec3 kBothPairAt{-3.6f, -5.0f, 0.0f};   // up and down under the left thumb
inline constexpr float kBothPairSpread = 0.9f;
inline constexpr Vec3 kBothDiamondAt{1.95f, -5.0f, 0.0f};
// The result: the panel under the board (Top), the row of buttons at the bottom.
inline constexpr Spot kResultPanel{{0.0f, -3.85f, 0.0f}, 1.2f};
inline constexpr float kResultRowY = -7.0f;
inline constexpr Spot kRetry{{-1.7f, kResultRowY, 0.0f}};
inline constexpr Spot kTweet{{0.95f, kResultRowY, 0.0f}};
inline constexpr Spot kRanking{{2.45f, kResultRowY, 0.0f}};
// The title picture a little wider than the screen (its speakers at the edges may go), its
// prompt under it, the round buttons at the bottom.
inline constexpr Spot kTitleImage{{0.0f, 2.6f, 0.0f}, 0.62f};
inline constexpr Spot kTitlePrompt{{0.0f, -2.4f, 0.0f}};
inline constexpr float kTitleButtonsY = -6.5f;  // Bottom
inline constexpr float kTitleButtonX[3] = {-2.4f, 0.0f, 2.4f};
// Panels and the loading picture, shrunk to the width.
inline constexpr Spot kPanel{{0.0f, 0.0f, 0.0f}, 0.86f};
inline constexpr Spot kLoading{{0.0f, 0.0f, 0.0f}, kPortraitFrameW / kLandscapeFrameW};
}  // namespace portrait

}  // namespace zoki::layout

namespace zoki {

class SceneBuilder {
 public:
  explicit SceneBuilder(Scene& scene) : scene_(scene), sprites_(scene.engine().sprites) {}

  Scene& scene() const { return scene_; }

  /// The screen layout of the scene; the builders register what it places and covers.
  ScreenLayout* screen = nullptr;
  /// Registers `o` with the screen layout: the edge it follows in landscape, its landscape spots
  /// (none: where game code puts it) and its portrait spots with the edge they follow.
  void Place(GameObject& o, ScreenLayout::Edge edge, std::optional<ScreenLayout::ByHand> landscape,
             std::optional<ScreenLayout::ByHand> portrait, ScreenLayout::Edge portraitEdge = ScreenLayout::Edge::None) {
    if (screen) screen->Place({&o, edge, landscape, portrait, portraitEdge});
  }
  void Cover(Image& img, bool keepAspect, bool beyondFrameOnly = false) {
    if (screen) screen->AddCover(img, keepAspect, beyondFrameOnly);
  }

  GameObject& Obj(const std::string& name, GameObject* parent, Vec3 local = {}) {
    GameObject& o = scene_.CreateObject(name, parent);
    o.SetLocalPosition(local);
    return o;
  }
  const Sprite* SpriteOf(const std::string& name, float w, float h) { return sprites_.Get(name, w, h); }
  /// A picture of w × h units; no sprite name draws a plain rectangle of its colour.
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
  /// Binds the object's button (made if there is none) to the operation `op` of `target`.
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

}  // namespace zoki

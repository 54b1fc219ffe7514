// ScreenLayout fits the scene to the screen it is shown on, at load and whenever the screen's size
// (or the hand layout) changes:
//
// - Landscape. The scene is laid out in a 16:9 design frame, 10 units high. A narrower screen
//   widens the camera to keep the frame's width (CameraAspect does so at load; after a resize
//   this component applies the same rule). On a screen wider than 16:9 the objects anchored at an
//   edge move out with it by the extra half width, so the buttons and arrows stay under the
//   thumbs while the board stays where it is.
// - Portrait (taller than wide). A layout of its own in a frame 9 units wide and at least 16
//   high: the camera shows the frame's width (or its height, on a less tall screen), and each
//   object stands on its portrait spot, by hand layout, moved up or down with the screen's top or
//   bottom edge when the screen is taller than the frame.
// - Covers (the backdrops, the veils behind panels) are sized to fill the whole view.
//
// Game code places objects in design coordinates (the hand layouts write their positions);
// ScreenLayout notices the change and adds its own adjustment before the frame is drawn, so a
// change of layout in the middle of a run moves pictures and buttons only: the board moves as one
// piece with everything on it, and no state of the run changes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/engine/engine.hpp"

namespace zoki {

/// The design frames, in world units.
inline constexpr float kLandscapeFrameH = 10.0f;
inline constexpr float kLandscapeFrameW = kLandscapeFrameH * 16.0f / 9.0f;
inline constexpr float kPortraitFrameW = 9.0f;
inline constexpr float kPortraitFrameH = 16.0f;

class ScreenLayout final : public Behaviour<ScreenLayout> {
 public:
  const char* TypeName() const override { return "ScreenLayout"; }
  void Describe(Inspector& ins) override {
    ins.Ref("camera", camera);
    ins.Int("portrait", portrait_);
  }

  /// Which screen edge an object keeps its distance to on a screen wider (or, in portrait,
  /// taller) than its frame. Outward: the side of the frame's centre it stands on.
  enum class Edge { None, Left, Right, Outward, Top, Bottom };

  struct Spot {
    Vec3 at;
    float scale = 1.0f;
  };
  using ByHand = std::array<Spot, 3>;
  static ByHand Same(Spot s) { return {s, s, s}; }

  struct Placement {
    GameObject* object = nullptr;
    /// Landscape: the edge it follows sideways.
    Edge edge = Edge::None;
    /// Landscape spots by hand layout; none: where game code (or the builder) put it.
    std::optional<ByHand> landscape;
    /// Portrait spots by hand layout, and the edge they follow up or down; none: it keeps its
    /// landscape place.
    std::optional<ByHand> portrait;
    Edge portraitEdge = Edge::None;
  };

  /// An image that fills the view: its size becomes the view's. With `keepAspect` its picture
  /// is scaled to the smallest multiple of its natural size that covers the view (never below
  /// natural), and the image shows the middle part of it that the view holds.
  struct Cover {
    Image* image = nullptr;
    float width = 0.0f;
    float height = 0.0f;
    bool keepAspect = false;
    /// Drawn only when the view reaches past the 16:9 frame (wider, taller, or portrait): the
    /// title's backdrop, which the title picture hides on a 16:9 screen.
    bool beyondFrameOnly = false;
  };

  /// The camera to fit, with the half height the scene gives it before any fitting.
  Camera* camera = nullptr;
  float baseSize = kLandscapeFrameH / 2.0f;
  /// The hand layout, 0 right, 1 left, 2 both; any other value reads as 0.
  const std::int32_t* handLayout = nullptr;

  void Place(Placement p);
  void AddCover(Image& image, bool keepAspect, bool beyondFrameOnly = false);

  void Start() override { Apply(true); }
  void Update() override { Apply(false); }

  bool portrait() const { return portrait_ != 0; }
  /// The visible rectangle, in world units, as last fitted.
  float viewWidth() const { return viewW_; }
  float viewHeight() const { return viewH_; }

  /// True for a screen of w × h pixels that gets the portrait layout.
  static bool IsPortrait(float w, float h) { return h > w; }
  /// The camera's half height for a screen of w × h pixels; `base` is the landscape one.
  static float CameraSize(float w, float h, float base);

 private:
  struct Tracked {
    Placement p;
    Vec3 design;    // where game code last put it
    Vec3 lastSet;   // where this component last put it
    bool set = false;
  };
  void Apply(bool force);
  void Fit(Tracked& t) const;

  std::vector<Tracked> placed_;
  std::vector<Cover> covers_;
  float lastW_ = -1.0f;
  float lastH_ = -1.0f;
  std::int32_t lastHand_ = -1;
  std::int32_t portrait_ = 0;
  float viewW_ = 0.0f;
  float viewH_ = 0.0f;
};

}  // namespace zoki

// The ranking screen, drawn with scene objects over the game, like the advert overlays: the
// window, the shots and the headless driver all see it, and its objects carry names the driver
// can click and print:
//
//   RankingPanel          the screen; a veil over the whole view keeps presses off the game
//   RankingTitle          the board's name (EASY, NORMAL, HARD)
//   RankingStatus         "…" while it loads; what went wrong when the board cannot be had
//   RankingRank[i], RankingName[i], RankingScore[i]
//                         row i: 0..9 the top, 10..12 the player and its neighbours when the
//                         player is not in the top (unused rows are hidden)
//   RankingMine           the marker behind the player's own row
//   RankingWatch[i]       plays the run of top row i (0..9), shown beside each top row
//   RankingCloseButton    closes the screen
//
// The objects belong to the live scene: a scene load drops the screen with everything else.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/leaderboard/leaderboard.hpp"

namespace zoki::leaderboard {

class RankingScreen final : public RankingPresenter {
 public:
  explicit RankingScreen(Engine& engine) : engine_(engine) {}
  void Show(const RankingView& view) override;
  bool Showing() const override { return Live() != nullptr; }
  /// Closes the screen, as its close button does.
  void Close();

  static constexpr int kRows = 13;
  static constexpr const char* kRootName = "RankingPanel";
  /// The texts of the states without rows.
  static constexpr const char* kLoadingText = "\u2026";
  static constexpr const char* kUnreachableText = "THE BOARD CANNOT BE REACHED\nYOUR SCORE IS KEPT AND SENT LATER";

 private:
  GameObject* Live() const;
  GameObject& Build(Scene& scene);

  Engine& engine_;
  // The places of the top rows shown, for their watch buttons.
  std::vector<std::int64_t> places_;
};

}  // namespace zoki::leaderboard

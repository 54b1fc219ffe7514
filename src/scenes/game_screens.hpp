// The builders of the game scene, one per screen or part of it, in the order the scene makes
// them (the order of creation is the order of updating and of drawing). BuildGameScene
// (game_scene.cpp) calls them; nothing else does.
#pragma once

#include "game/game_manager.hpp"
#include "game/game_settings.hpp"
#include "scenes/scene_builder.hpp"
#include "sound/sound_manager.hpp"

namespace zoki::screens {

/// The camera of every scene: 10 units high, widened on screens narrower than 16:9.
GameObject& MainCamera(SceneBuilder& b);
/// The board with its cells, the guitar, the spawn point and the walker templates, the figure
/// and the gauge, in the play area "GameGroup".
void PlayArea(SceneBuilder& b, GameManager& gm, GameObject& canvas);
/// The tempo and high-score labels along the top.
void TopLabels(SceneBuilder& b, GameManager& gm, GameObject& canvas);
/// The start screen "StartGroup": start, difficulty and tempo (placed by the hand layout), the
/// hand layouts. Returns it: the advert menu sits on it too.
GameObject& StartScreen(SceneBuilder& b, GameManager& gm, GameObject& canvas);
/// The touch arrows, one group per hand layout, shown while a run is under way.
void Arrows(SceneBuilder& b, GameManager& gm, GameObject& canvas);
/// The result "GameoverGroup": retry, the text, the share button.
void Result(SceneBuilder& b, GameManager& gm, GameObject& canvas);
/// The title over the start screen, with its prompt and its three round buttons.
void Title(SceneBuilder& b, GameManager& gm, GameObject& canvas);
/// The settings, credits and advert-offer panels.
void Panels(SceneBuilder& b, GameManager& gm, GameObject& canvas);
/// The loading cover, over everything.
void LoadingCover(SceneBuilder& b, GameManager& gm, GameObject& canvas);
/// The interstitial of the game over, the rewarded unlock, the title banner, and the advert menu
/// on the start screen.
void Adverts(SceneBuilder& b, GameManager& gm, SoundManager& sm, GameObject& start, const GameSettings& settings);
/// The score post's "TweetManager": the image host's client id and the hashtags from the
/// settings, and the sample post (Demo) beside it.
void Sharing(SceneBuilder& b, const GameSettings& settings);
/// The watcher of the touch arrows; it comes last, so it reads the pointer after everything else
/// has moved.
void TapArrows(SceneBuilder& b, GameManager& gm, GameObject& camera);
/// What the accounts and the leaderboard add to the game scene: the settings panel's account
/// button, the ranking buttons of the result and the start screen, the current-user label on
/// the start screen, and the test record stored at start-up (account_scenes.cpp).
void AccountsAndRanking(SceneBuilder& b, GameManager& gm);

}  // namespace zoki::screens

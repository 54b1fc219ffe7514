// The score post's text, built by the game manager from the run just ended.
#include "game/game_manager.hpp"
#include "share/post_text.hpp"
#include "share/tweet_manager.hpp"

namespace zoki {

void GameManager::TweetFunction() {
  const std::string text = share::TweetText(Difficulty, Score, settings ? settings->urlStore : GameSettings{}.urlStore);
  StartRoutine(TweetManager::TweetWithScreenShot(gameObject(), text));
}

}  // namespace zoki

// The score post's objects of the game scene: the settings of the upload and the post live on
// one "TweetManager", which the post routine finds as the single instance.
#include "scenes/game_screens.hpp"
#include "share/tweet_manager.hpp"

namespace zoki::screens {

void Sharing(SceneBuilder& b, const GameSettings& settings) {
  GameObject& o = b.Obj("TweetManager", nullptr);
  TweetManager& tm = o.AddComponent<TweetManager>();
  tm.clientID = settings.shareClientId;
  tm.hashTags = settings.shareHashtags;
  tm.uploadURL = settings.shareUploadUrl;
  tm.intentURL = settings.shareIntentUrl;
  o.AddComponent<Demo>();
}

}  // namespace zoki::screens

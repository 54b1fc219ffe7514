// TweetManager: posting a result with a screenshot. A scene component that holds the settings
// of the upload and the post (the image host's client id and the hashtags, and the two
// addresses), and the class-wide routine that does the post:
//
//   owner.StartRoutine(TweetManager::TweetWithScreenShot(owner.gameObject(), text));
//
// waits for the end of the frame, captures it, encodes it as JPEG and Base64, posts it as a form
// to the image host's "/3/image.xml" with "AUTHORIZATION: Client-ID …", reads the link from the
// XML answer and opens the social network's compose page with the text, the link and the tags.
// Failures are logged, never shown: an empty client id sends nothing; no answer at all still
// opens the page, with an empty link; an answer without a link opens nothing. Each call is a
// post of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/engine/routine.hpp"

namespace zoki {

class TweetManager final : public ComponentOf<TweetManager> {
 public:
  /// What ClientID fails with when no client id is set.
  static constexpr const char* kNoClientId = "ClientIDをセットしてください";

  ~TweetManager() override;
  TweetManager() = default;
  TweetManager(const TweetManager&) = default;
  TweetManager& operator=(const TweetManager&) = default;

  const char* TypeName() const override { return "TweetManager"; }

  /// The hashtags of the post page; may be empty.
  std::vector<std::string> hashTags;
  /// The client id the image host issued to the game. A secret: never logged or printed (it is
  /// not among the fields the driver prints).
  std::string clientID;
  /// The image host's address (scheme and host) and the social network's compose page host.
  std::string uploadURL;
  std::string intentURL;

  /// The one instance: the recorded one while its object lives; else the first active
  /// TweetManager of the scene; else a new object "TweetManager" with an empty one.
  static TweetManager& Instance(Scene& scene);
  /// The client id; none, with `error` set to kNoClientId, when it is empty.
  std::optional<std::string> ClientID(std::string& error) const;

  /// The post routine for `text`, not started; `owner` is the object it will run on (it ends
  /// with it).
  static Routine TweetWithScreenShot(GameObject& owner, std::string text);

 private:
  static TweetManager* instance_;
};

/// Starts the post routine with a fixed text on its own object (a sample of the post).
class Demo final : public ComponentOf<Demo> {
 public:
  const char* TypeName() const override { return "Demo"; }
  void Describe(Inspector& ins) override;
  void Tweet();
};

}  // namespace zoki

#include "share/tweet_manager.hpp"

#include <utility>

#include "platform/log.hpp"
#include "platform/picture/picture.hpp"
#include "platform/services/services.hpp"
#include "platform/web/form.hpp"
#include "platform/web/http.hpp"
#include "platform/web/open_url.hpp"
#include "share/post_text.hpp"
#include "share/upload_answer.hpp"

namespace zoki {

namespace {

constexpr int kJpegQuality = 75;

// A body from outside written as one log line: control characters and bytes that could upset a
// terminal are shown as escapes.
std::string OneLine(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

TweetManager* TweetManager::instance_ = nullptr;

TweetManager::~TweetManager() {
  if (instance_ == this) instance_ = nullptr;
}

TweetManager& TweetManager::Instance(Scene& scene) {
  if (instance_ && &instance_->scene() == &scene && !instance_->gameObject().destroyed()) return *instance_;
  instance_ = nullptr;
  for (GameObject* o : scene.objects()) {
    if (!o->activeInHierarchy() || o->destroyed()) continue;
    if (auto* tm = o->GetComponent<TweetManager>(); tm && tm->enabled) {
      instance_ = tm;
      return *tm;
    }
  }
  instance_ = &scene.CreateObject("TweetManager").AddComponent<TweetManager>();
  return *instance_;
}

std::optional<std::string> TweetManager::ClientID(std::string& error) const {
  if (clientID.empty()) {
    error = kNoClientId;
    return std::nullopt;
  }
  return clientID;
}

Routine TweetManager::TweetWithScreenShot(GameObject& owner, std::string text) {
  // 1. The finished frame is there once the frame has been drawn.
  co_await WaitForEndOfFrame{};
  Scene& scene = owner.scene();
  const Services& services = scene.engine().services();

  // 2, 3. The screen, as JPEG, as Base64; the picture goes as soon as it is encoded.
  std::string uploadedLink;
  std::string image;
  {
    picture::Picture shot;
    std::string jpeg;
    std::string error;
    if (!services.capture->Capture(shot, error) || !services.jpeg->Encode(shot, kJpegQuality, jpeg, error)) {
      LogError("score post: no screenshot: " + error);
      co_return;
    }
    image = web::Base64(jpeg);
  }

  // 4, 5. The form, and the request to the image host.
  http::Request request;
  request.method = "POST";
  request.url = share::UploadAddress(Instance(scene).uploadURL);
  request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  request.body = web::FormEncode({{"image", std::move(image)}, {"type", "base64"}});

  // 6. Without a client id nothing is sent.
  std::string error;
  const std::optional<std::string> clientId = Instance(scene).ClientID(error);
  if (!clientId) {
    LogError(error);
    co_return;
  }
  request.headers.emplace_back("AUTHORIZATION", "Client-ID " + *clientId);

  // 7. The upload runs in the background; the routine waits for its answer.
  const http::Response answer = co_await http::Fetch(*services.http, std::move(request));

  if (!answer.answered()) {
    // 8. No answer at all: the page still opens, without a link.
    LogError("score post: upload failed: " + answer.error);
  } else {
    // 9. Any answer, whatever its status, is read for its link.
    LogInfo("Data: " + OneLine(answer.body));
    share::UploadAnswer read = share::ReadUploadAnswer(answer.body);
    if (!read.ok) {
      LogError("score post: no link in the image host's answer (status " + std::to_string(answer.status) +
               "): " + read.error);
      co_return;
    }
    uploadedLink = std::move(read.link);
  }

  // 10..12. The compose page with the text, the link and the tags.
  text += " ";
  text += uploadedLink;
  const TweetManager& manager = Instance(scene);
  const std::string url = share::ComposeAddress(manager.intentURL, text, manager.hashTags);
  if (!web::IsWebAddress(url)) {
    LogWarning("score post: the compose page address is not an http or https address; not opened");
    co_return;
  }
  services.urls->Open(url);
}

void Demo::Describe(Inspector& ins) { ins.Op("Tweet", [this] { Tweet(); }); }

void Demo::Tweet() { StartRoutine(TweetManager::TweetWithScreenShot(gameObject(), "WebGLのTweetSampleです")); }

}  // namespace zoki

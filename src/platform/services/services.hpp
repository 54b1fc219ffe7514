// The services the game stands on, in one record: owned by the program's runtime, reachable from
// the Engine (`engine.services()`, in a component `services()`), and handed to every scene
// builder. Each is an interface with the real implementation, a null one and, where tests need
// it, a fake:
//
//   tasks   TaskRunner       ThreadTaskRunner (window) | InlineTaskRunner (headless, browser)
//   prefs   PrefStore        on the DurableFile | in memory | on a MemoryStorage that fails on order
//   audio   AudioSystem      AudioEngine | NullAudio | ObservedAudio (told of every play)
//   ads     AdService        the test provider AdSdk | NullAdverts
//   urls    UrlOpener        SystemUrlOpener | NullUrlOpener | UrlOpenerFunction
//   http    HttpClient       CurlHttpClient | NullHttpClient | FakeHttpClient
//   capture ScreenCapture    the window's read-back, the offscreen drawing (headless) | null
//   jpeg    JpegEncoder      SDL2_image's | null
//   backend backend::Backend on a transport: HTTP to a zoki-server | in-process (embedded) | none
//   leaderboard  Leaderboard  on the backend, with the ranking screen | without a screen
//   runs    RunObserver      the replay recorder, a playback | none (may be null)
//
// Every pointer is set:
// NullServices (null_services.hpp) gives a record of null implementations to start from.
#pragma once

namespace zoki {

class TaskRunner;
class PrefStore;
namespace audio {
class AudioSystem;
}
namespace ads {
class AdService;
}
namespace web {
class UrlOpener;
}
namespace http {
class HttpClient;
}
namespace picture {
class ScreenCapture;
class JpegEncoder;
}  // namespace picture
namespace backend {
class Backend;
}
namespace leaderboard {
class Leaderboard;
}
class RunObserver;

struct Services {
  TaskRunner* tasks = nullptr;
  /// The saved progress (the preference file).
  PrefStore* prefs = nullptr;
  audio::AudioSystem* audio = nullptr;
  ads::AdService* ads = nullptr;
  /// Opens web addresses in the player's browser.
  web::UrlOpener* urls = nullptr;
  http::HttpClient* http = nullptr;
  /// The finished frame as a picture, and pictures as JPEG (the score post's screenshot).
  picture::ScreenCapture* capture = nullptr;
  picture::JpegEncoder* jpeg = nullptr;

  /// Accounts and records (the mobile backend SDK).
  backend::Backend* backend = nullptr;
  leaderboard::Leaderboard* leaderboard = nullptr;
  /// Told of the start and the result of every run; null when nobody listens.
  RunObserver* runs = nullptr;

  /// True when every service is there.
  bool Complete() const {
    return tasks && prefs && audio && ads && urls && http && capture && jpeg && backend && leaderboard;
  }
};

}  // namespace zoki

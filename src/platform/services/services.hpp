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
//   http    HttpClient       (libcurl, with the online issues) | NullHttpClient | FakeHttpClient
//
// The backend SDK and the leaderboard join the record when they come. Every pointer is set:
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

struct Services {
  TaskRunner* tasks = nullptr;
  /// The saved progress (the preference file).
  PrefStore* prefs = nullptr;
  audio::AudioSystem* audio = nullptr;
  ads::AdService* ads = nullptr;
  /// Opens web addresses in the player's browser.
  web::UrlOpener* urls = nullptr;
  http::HttpClient* http = nullptr;

  /// True when every service is there.
  bool Complete() const { return tasks && prefs && audio && ads && urls && http; }
};

}  // namespace zoki

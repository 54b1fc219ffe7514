// The services a game scene stands on in a test: no threads, no sound (every play is told to
// `onCue` instead), addresses told to `onOpen`, the test's own preference store and, when a test
// wants them, the test provider's adverts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/audio/audio_system.hpp"
#include "platform/engine/engine.hpp"
#include "platform/services/null_services.hpp"
#include "platform/web/open_url.hpp"

namespace zoki::fixtures {

struct GameServices {
  std::function<void(std::int32_t cue, float volume)> onCue;
  std::function<void(const std::string& url)> onOpen;

  /// Gives `engine` a record of these services on `prefs` (and `ads`, else none).
  void Install(Engine& engine, PrefStore& prefs, ads::AdService* ads = nullptr) {
    Services s = null.services();
    s.prefs = &prefs;
    s.audio = &audio;
    s.urls = &urls;
    if (ads) s.ads = ads;
    engine.SetServices(s);
  }

  NullServices null;
  audio::NullAudio silence;
  audio::ObservedAudio audio{silence, [this](int cue, float volume) {
                               if (onCue) onCue(cue, volume);
                             }};
  web::UrlOpenerFunction urls{[this](const std::string& url) {
    if (onOpen) onOpen(url);
  }};
};

}  // namespace zoki::fixtures

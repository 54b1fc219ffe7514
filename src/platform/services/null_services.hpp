// A services record of null implementations, owned here: no threads, a preference store in
// memory, no sound, no adverts, no browser, no network, no screen to capture, no backend (every
// request fails). Tests and programs start from it and put in what they need:
//
//   NullServices null;
//   Services services = null.services();
//   services.prefs = &store;
//   engine.SetServices(services);
#pragma once

#include "platform/ad_sdk/ad_service.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/picture/picture.hpp"
#include "platform/backend_sdk/backend.hpp"
#include "platform/leaderboard/leaderboard.hpp"
#include "platform/services/services.hpp"
#include "platform/storage/memory_storage.hpp"
#include "platform/storage/pref_store.hpp"
#include "platform/tasks.hpp"
#include "platform/web/http.hpp"
#include "platform/web/open_url.hpp"

namespace zoki {

class NullServices {
 public:
  NullServices()
      : http_(tasks_),
        backend_(tasks_, std::make_unique<backend::NullTransport>(tasks_), std::make_unique<MemoryStorage>("session"),
                 std::make_unique<MemoryStorage>("device-id")),
        leaderboard_(backend_, std::make_unique<MemoryStorage>("waiting-scores"), ranking_) {
    services_.tasks = &tasks_;
    services_.prefs = &prefs_;
    services_.audio = &audio_;
    services_.ads = &ads_;
    services_.urls = &urls_;
    services_.http = &http_;
    services_.capture = &capture_;
    services_.jpeg = &jpeg_;
    services_.backend = &backend_;
    services_.leaderboard = &leaderboard_;
  }
  NullServices(const NullServices&) = delete;
  NullServices& operator=(const NullServices&) = delete;

  /// The record; copy it to change a part.
  const Services& services() const { return services_; }
  InlineTaskRunner& tasks() { return tasks_; }

 private:
  InlineTaskRunner tasks_;
  PrefStore prefs_;
  audio::NullAudio audio_;
  ads::NullAdverts ads_;
  web::NullUrlOpener urls_;
  http::NullHttpClient http_;
  picture::NullScreenCapture capture_;
  picture::NullJpegEncoder jpeg_;
  backend::Backend backend_;
  leaderboard::NullRankingPresenter ranking_;
  leaderboard::Leaderboard leaderboard_;
  Services services_;
};

}  // namespace zoki

// A backend for tests, of either kind the game plays against: "embedded" (the service in-process
// on a SQLite file in a temporary data folder) or "http" (a real zoki-server that the bed starts
// on a free loopback port with a temporary SQLite file, reached through libcurl). The server and
// the folder go when the bed goes, whatever the test did.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/backend_sdk/backend.hpp"
#include "platform/backend_sdk/http_transport.hpp"
#include "platform/backend_sdk/in_process/in_process_transport.hpp"
#include "platform/curl/curl_http_client.hpp"
#include "platform/storage/durable_file.hpp"
#include "platform/storage/memory_storage.hpp"
#include "platform/tasks.hpp"
#include "support/server_process.hpp"
#include "support/stub_http_server.hpp"

namespace zoki::testing {

class BackendBed {
 public:
  /// `requireProofs` false: the boards take any score (the proof of a score by its replay is
  /// tested in tests/replay).
  explicit BackendBed(std::string kind, bool requireProofs = false)
      : kind_(std::move(kind)), requireProofs_(requireProofs), http_(tasks) {
    if (kind_ == "http") {
      server_ = std::make_unique<server::test::ServerProcess>(
          "sqlite:" + dir_.path() + "/server.db",
          server::test::FastConfig() + (requireProofs_ ? "" : "replay.required = false\n"));
    }
  }
  bool ready() const { return kind_ != "http" || server_->started(); }
  std::string url() const { return server_ ? "http://127.0.0.1:" + std::to_string(server_->port()) : ""; }
  const std::string& dataDir() const { return dir_.path(); }
  std::string SessionPath() const { return dir_.path() + "/session.json"; }
  std::string DevicePath() const { return dir_.path() + "/device-id.json"; }

  std::unique_ptr<backend::Transport> Transport() {
    if (kind_ == "http") return std::make_unique<backend::HttpTransport>(http_, url());
    return std::make_unique<backend::InProcessTransport>(tasks, dir_.path() + "/backend.db", requireProofs_);
  }
  /// A backend on the bed's files, as the game makes one at start-up (call Restore yourself).
  std::unique_ptr<backend::Backend> Make(const std::string& deviceFile = "") {
    return std::make_unique<backend::Backend>(tasks, Transport(), std::make_unique<DurableFile>(SessionPath(), 0600),
                                              std::make_unique<DurableFile>(deviceFile.empty() ? DevicePath() : deviceFile, 0600));
  }
  /// Lets replies in until `done()` holds (or half a minute has passed: the test then fails on
  /// what it expected).
  template <class Done>
  void Until(Done done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      tasks.RunReplies();
      if (done() || std::chrono::steady_clock::now() > giveUp) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  /// Lets replies in until nothing is under way.
  void Settle() {
    Until([this] { return http_.InFlight() == 0 && !tasks.Busy(); });
    tasks.RunReplies();
  }

  InlineTaskRunner tasks;
  http::HttpClient& http() { return http_; }

 private:
  std::string kind_;
  bool requireProofs_ = false;
  server::test::TempDir dir_;
  std::unique_ptr<server::test::ServerProcess> server_;
  http::CurlHttpClient http_;
};

/// The address of a loopback port where nothing listens (a server that is down).
inline std::string NothingListening() {
  int port = 0;
  {
    StubHttpServer gone([](const std::string&) { return StubReply::Close(); });
    port = gone.port();
  }
  return "http://127.0.0.1:" + std::to_string(port);
}

/// A backend over HTTP to `url`, keeping its files in memory.
inline std::unique_ptr<backend::Backend> HttpBackend(TaskRunner& tasks, http::HttpClient& http, const std::string& url) {
  return std::make_unique<backend::Backend>(tasks, std::make_unique<backend::HttpTransport>(http, url),
                                            std::make_unique<MemoryStorage>(), std::make_unique<MemoryStorage>());
}

#define ZOKI_NEED_BED(bed) \
  if (!(bed).ready()) GTEST_FAIL() << "zoki-server did not start"

}  // namespace zoki::testing

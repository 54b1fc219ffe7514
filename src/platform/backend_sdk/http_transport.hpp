// The backend over HTTP: every operation is one request of zoki-server's API, sent through the
// services' HttpClient (libcurl on the desktop, fetch in a browser), so the client's rules hold
// for all of them: http and https only, verified TLS, no redirects, 5 s to connect and 15 s in
// all, answers of at most 64 KiB. Tokens travel only in the Authorization header.
//
// What the player sees of a failure: the server's own `message` when it answered with one;
// otherwise the client's short sentence ("cannot reach the server"), or "the server's answer
// could not be read" for an answer that is not the API's. Neither of the last two is the backend
// saying no, so both carry the code Error::kUnreachable.
#pragma once

#include <string>

#include "platform/backend_sdk/transport.hpp"
#include "platform/web/http.hpp"

namespace zoki::backend {

class HttpTransport final : public Transport {
 public:
  /// `baseUrl` is the server's address ("https://zoki.example", "http://127.0.0.1:8787"); a
  /// trailing slash is dropped. `http` must outlive the transport.
  HttpTransport(http::HttpClient& http, std::string baseUrl);

  void SignUp(const std::string& username, const std::string& password, Reply<Session> reply) override;
  void LogIn(const std::string& username, const std::string& password, Reply<Session> reply) override;
  void LogInDevice(const std::string& deviceId, Reply<Session> reply) override;
  void LogOut(const std::string& token, Reply<Done> reply) override;
  void Me(const std::string& token, Reply<User> reply) override;
  void PostRecord(const Record& record, const std::string& token, Reply<Done> reply) override;
  void PostScore(const std::string& token, int board, std::int64_t score, const std::string& proof,
                 Reply<ScorePosted> reply) override;
  void EntryReplay(int board, std::int64_t place, Reply<std::string> reply) override;
  void Scores(int board, int limit, int offset, Reply<BoardPage> reply) override;
  void AroundMe(const std::string& token, int board, int around, Reply<MyPlace> reply) override;
  /// The HttpClient counts these requests itself.
  int InFlight() const override { return 0; }
  std::string Identity() const override { return base_; }

 private:
  http::Request Make(const char* method, const std::string& path, const std::string& token, std::string body) const;

  http::HttpClient& http_;
  std::string base_;
};

/// The sentence for an answer that is not the API's.
inline constexpr const char* kUnreadableAnswer = "the server's answer could not be read";

}  // namespace zoki::backend

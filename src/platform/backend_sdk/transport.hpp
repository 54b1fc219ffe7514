// The backend's operations as they travel: one call per request of zoki-server's API, each
// answered once, later, on the frame thread. The SDK (backend.hpp) stands on one transport:
//
//   HttpTransport       requests through the services' HttpClient to a zoki-server (http_transport.hpp)
//   InProcessTransport  the server's service library called directly on a SQLite file in the data
//                       folder, on the task runner's background side (in_process_transport.hpp)
//   NullTransport       every request fails (builds and tests without a backend)
//
// Both real transports give the player the same answers: the backend's own error codes and
// messages, and a short sentence of ours when no answer came at all.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/tasks.hpp"

namespace zoki::backend {

/// What stopped a request: the API's code ("invalid_token") and the sentence the player sees.
struct Error {
  std::string code;
  std::string message;
  /// True when no answer came (no connection, a time-out, an answer that could not be read):
  /// the request may well succeed later.
  bool unreachable() const { return code == kUnreachable; }
  /// True when the same request may succeed later: no answer, or the backend busy or broken
  /// for the moment.
  bool temporary() const {
    return unreachable() || code == "unavailable" || code == "rate_limited" || code == "internal";
  }

  /// The code of an error without an answer from the backend.
  static constexpr const char* kUnreachable = "unreachable";
};

/// A value or the error that stopped it.
template <class T>
struct Answer {
  std::optional<T> value;
  Error error;
  bool ok() const { return value.has_value(); }

  static Answer Of(T v) {
    Answer a;
    a.value.emplace(std::move(v));
    return a;
  }
  static Answer Failed(Error e) {
    Answer a;
    a.error = std::move(e);
    return a;
  }
};

struct User {
  std::string id;
  std::string username;
};

struct Session {
  User user;
  std::string token;  // a secret: kept in the session file, never logged or shown
};

struct Done {};

struct ScorePosted {
  std::int64_t best = 0;
  std::int64_t rank = 0;
  bool improved = false;
};

struct BoardEntry {
  std::int64_t rank = 0;
  std::string username;
  std::int64_t score = 0;
};

struct BoardPage {
  std::int64_t total = 0;
  std::vector<BoardEntry> entries;
};

struct MyPlace {
  /// The player's own rank and score; empty when the player has no score on the board.
  std::optional<BoardEntry> me;
  /// The entries around the player, the player's own among them.
  std::vector<BoardEntry> entries;
};

/// A data record: a class name and text fields.
struct Record {
  std::string className;
  std::vector<std::pair<std::string, std::string>> fields;
};

template <class T>
using Reply = std::function<void(Answer<T>)>;

class Transport {
 public:
  virtual ~Transport() = default;

  virtual void SignUp(const std::string& username, const std::string& password, Reply<Session> reply) = 0;
  virtual void LogIn(const std::string& username, const std::string& password, Reply<Session> reply) = 0;
  /// Logs a device in by its id; the backend makes an anonymous player for a new one.
  virtual void LogInDevice(const std::string& deviceId, Reply<Session> reply) = 0;
  virtual void LogOut(const std::string& token, Reply<Done> reply) = 0;
  virtual void Me(const std::string& token, Reply<User> reply) = 0;
  /// Stores a record; `token` (may be empty: no owner) names its owner.
  virtual void PostRecord(const Record& record, const std::string& token, Reply<Done> reply) = 0;
  /// Sends a score with `proof`: the replay file of the run that reached it (empty: none).
  virtual void PostScore(const std::string& token, int board, std::int64_t score, const std::string& proof,
                         Reply<ScorePosted> reply) = 0;
  /// The replay kept for the entry at `place` (1 the first) of the board as it is listed.
  virtual void EntryReplay(int board, std::int64_t place, Reply<std::string> reply) = 0;
  virtual void Scores(int board, int limit, int offset, Reply<BoardPage> reply) = 0;
  virtual void AroundMe(const std::string& token, int board, int around, Reply<MyPlace> reply) = 0;

  /// Requests whose answer has not yet been handed to the frame thread and that no other
  /// service counts (a driver waiting for the network waits for 0).
  virtual int InFlight() const { return 0; }
  /// What the session and device files are kept for: the server's address, or "embedded".
  virtual std::string Identity() const = 0;
};

/// Every request fails at the next frame: for builds and tests without a backend.
class NullTransport final : public Transport {
 public:
  explicit NullTransport(TaskRunner& tasks) : tasks_(tasks) {}
  void SignUp(const std::string&, const std::string&, Reply<Session> r) override { Fail(std::move(r)); }
  void LogIn(const std::string&, const std::string&, Reply<Session> r) override { Fail(std::move(r)); }
  void LogInDevice(const std::string&, Reply<Session> r) override { Fail(std::move(r)); }
  void LogOut(const std::string&, Reply<Done> r) override { Fail(std::move(r)); }
  void Me(const std::string&, Reply<User> r) override { Fail(std::move(r)); }
  void PostRecord(const Record&, const std::string&, Reply<Done> r) override { Fail(std::move(r)); }
  void PostScore(const std::string&, int, std::int64_t, const std::string&, Reply<ScorePosted> r) override {
    Fail(std::move(r));
  }
  void EntryReplay(int, std::int64_t, Reply<std::string> r) override { Fail(std::move(r)); }
  void Scores(int, int, int, Reply<BoardPage> r) override { Fail(std::move(r)); }
  void AroundMe(const std::string&, int, int, Reply<MyPlace> r) override { Fail(std::move(r)); }
  std::string Identity() const override { return "none"; }

 private:
  template <class T>
  void Fail(Reply<T> reply) {
    tasks_.Post({}, [reply = std::move(reply)] {
      if (reply) reply(Answer<T>::Failed(Error{Error::kUnreachable, "there is no backend in this build"}));
    });
  }
  TaskRunner& tasks_;
};

}  // namespace zoki::backend

// The embedded default: zoki-server's service library called in this process on a SQLite file in
// the game's data folder, so that accounts and boards work on one machine with nothing else
// running. The service is the server's own, so its rules, limits, codes and messages are the
// ones a zoki-server gives.
//
// Every call runs on the task runner's background side (the window's workers; in headless runs
// the inline runner does it at once, which keeps scripts exactly repeatable), and its answer
// comes back as a task reply on the frame thread. The service is opened at the first call, not
// at start-up; a file that cannot be opened fails that call with a short sentence (the reason is
// logged) and the next call tries again.
//
// A library of its own (zoki_backend_local): the browser build has no SQLite and leaves it out.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/backend_sdk/transport.hpp"

namespace zoki::backend {

class InProcessTransport final : public Transport {
 public:
  /// The service's database will be the SQLite file at `databasePath`. Its boards take a score
  /// only with the replay that proves it unless `requireProofs` is false (tests of the boards
  /// themselves).
  InProcessTransport(TaskRunner& tasks, std::string databasePath, bool requireProofs = true);
  ~InProcessTransport() override;
  InProcessTransport(const InProcessTransport&) = delete;
  InProcessTransport& operator=(const InProcessTransport&) = delete;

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
  int InFlight() const override;
  std::string Identity() const override { return "embedded"; }

  /// The sentence for a service that cannot be opened.
  static constexpr const char* kCannotOpen = "the game's own account store cannot be opened";

  struct Shared;

 private:
  template <class T, class Call>
  void Run(Reply<T> reply, Call call);

  TaskRunner& tasks_;
  // What the background work holds on to, so that work still running when the transport goes
  // finds the service alive.
  std::shared_ptr<Shared> shared_;
};

}  // namespace zoki::backend

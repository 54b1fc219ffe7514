/*
 * Answers the backend operations by calling the service library in this process, off the frame
 * thread. A public method copies its arguments into a closure and gives it to Run, which posts it
 * to the task runner; there the service is opened if need be, the closure calls it, and Convert
 * maps the service's result to the SDK's types. The answer then goes back to the frame thread as a
 * task reply. Posted tasks share the Shared object and not the transport, so they can finish after
 * the transport is destroyed.
 */
#include "platform/backend_sdk/in_process/in_process_transport.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/log.hpp"
#include "platform/web/form.hpp"
#include "replay/run_checker.hpp"
#include "service/service.hpp"
#include "service/sqlite_database.hpp"

namespace zoki::backend {

namespace s = zoki::server;

// The constructor fills in tasks, path and requireProofs before a task can be posted, and they are
// only read afterwards, so they need no lock. The mutex guards the service pointer; inFlight is
// atomic because it rises on the calling thread and falls on a worker. The task runner is not
// owned and must outlive the work.
struct InProcessTransport::Shared {
  TaskRunner* tasks = nullptr;
  std::string path;
  bool requireProofs = true;
  std::mutex mutex;
  std::unique_ptr<s::Service> service;
  std::atomic<int> inFlight{0};

  // The service, opened on first use. Null when it cannot be opened (logged); the next call
  // tries again.
  s::Service* Open() {
    // Held during the whole opening, so two first calls at once build one service: the second
    // waits and gets the first one's. The lock does not cover the use of the returned pointer,
    // which stays valid because the service, once set, is not replaced while Shared lives.
    std::lock_guard lock(mutex);
    if (service) return service.get();
    // The file holds the accounts' hashes: made readable by its owner only before SQLite opens
    // it (SQLite gives its journal files the same bits).
    std::error_code ec;
    // A failure is not handled here: without its folder the file cannot be opened either, and that
    // is reported below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // There is no O_TRUNC, so an existing database keeps its contents. The mode counts only when
    // the file is created, and SQLite takes the empty file as a new database.
    if (const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600); fd >= 0) ::close(fd);
    // The pointer is assigned only after the construction has succeeded, so an exception leaves it
    // null, which is what makes the next call try again.
    try {
      s::ServiceOptions options;
      // One hash at a time: the game is one player, and each hash takes 64 MiB.
      options.settings.hashThreads = 1;
      options.log = [](std::string_view line) { LogWarning("embedded backend: " + std::string(line)); };
      options.checkRun = replay::GameRunChecker();
      options.settings.replays.required = requireProofs;
      service = std::make_unique<s::Service>(std::make_unique<s::SqliteDatabase>(path, 1), std::move(options));
    } catch (const std::exception& e) {
      LogError("embedded backend: cannot open " + path + ": " + e.what());
      return nullptr;
    }
    return service.get();
  }
};

namespace {

// Calls that must name their client all pass this constant, as there is no network peer
// in-process.
const s::Client kClient{"in-process"};

// The code travels as its name, so callers compare the same kind of text whichever transport
// answered.
Error ErrorOf(const s::Error& e) { return Error{s::ErrorCodeName(e.code), e.message}; }

// Only T has to be named by the caller. The conversion runs only on a success; an error passes
// through with its code and message.
template <class T, class From, class Fn>
Answer<T> Convert(const s::Result<From>& r, Fn convert) {
  if (!r) return Answer<T>::Failed(ErrorOf(r.error()));
  return Answer<T>::Of(convert(r.value()));
}

// Ids are numbers in the service and text in the SDK: 42 becomes "42".
User UserOf(const s::User& u) { return User{std::to_string(u.id), u.username}; }
Session SessionOf(const s::Session& x) { return Session{UserOf(x.user), x.token}; }
Done DoneOf(const s::Done&) { return Done{}; }

std::vector<BoardEntry> EntriesOf(const std::vector<s::BoardEntry>& from) {
  std::vector<BoardEntry> out;
  out.reserve(from.size());
  for (const s::BoardEntry& e : from) out.push_back(BoardEntry{e.rank, e.username, e.score});
  return out;
}

}  // namespace

InProcessTransport::InProcessTransport(TaskRunner& tasks, std::string databasePath, bool requireProofs)
    : tasks_(tasks), shared_(std::make_shared<Shared>()) {
  shared_->tasks = &tasks;
  shared_->path = std::move(databasePath);
  // Open copies this into the service's options once, so a change after the service is open would
  // have no effect.
  shared_->requireProofs = requireProofs;
}

// Does not wait for work under way: each posted task owns a share of Shared, and the last one to
// go closes the service.
InProcessTransport::~InProcessTransport() = default;

int InProcessTransport::InFlight() const { return shared_->inFlight.load(); }

// The call runs on the background side after the public method may have returned, so it must own
// copies of its arguments and hold no references or this.
template <class T, class Call>
void InProcessTransport::Run(Reply<T> reply, Call call) {
  // Counted before posting, so a task still waiting in the queue is not missed by InFlight.
  ++shared_->inFlight;
  tasks_.Post([shared = shared_, reply = std::move(reply), call = std::move(call)]() mutable {
    Answer<T> answer;
    if (s::Service* service = shared->Open()) {
      answer = call(*service);
    } else {
      answer = Answer<T>::Failed(Error{"unavailable", kCannotOpen});
    }
    // Handed to the frame thread before the count drops, so that a driver that waits for 0 and
    // then runs a frame sees the completion in that frame.
    shared->tasks->Reply([reply = std::move(reply), answer = std::move(answer)]() mutable {
      // Without a completion the answer is dropped, but the operation itself has been carried out.
      if (reply) reply(std::move(answer));
    });
    --shared->inFlight;
  });
}

void InProcessTransport::SignUp(const std::string& username, const std::string& password, Reply<Session> reply) {
  Run(std::move(reply), [username, password](s::Service& svc) {
    return Convert<Session>(svc.SignUp(username, password, kClient), SessionOf);
  });
}

void InProcessTransport::LogIn(const std::string& username, const std::string& password, Reply<Session> reply) {
  Run(std::move(reply), [username, password](s::Service& svc) {
    return Convert<Session>(svc.LogIn(username, password, kClient), SessionOf);
  });
}

void InProcessTransport::LogInDevice(const std::string& deviceId, Reply<Session> reply) {
  Run(std::move(reply),
      [deviceId](s::Service& svc) { return Convert<Session>(svc.LogInDevice(deviceId, kClient), SessionOf); });
}

void InProcessTransport::LogOut(const std::string& token, Reply<Done> reply) {
  Run(std::move(reply), [token](s::Service& svc) { return Convert<Done>(svc.LogOut(token), DoneOf); });
}

void InProcessTransport::Me(const std::string& token, Reply<User> reply) {
  Run(std::move(reply), [token](s::Service& svc) { return Convert<User>(svc.Me(token), UserOf); });
}

void InProcessTransport::PostRecord(const Record& record, const std::string& token, Reply<Done> reply) {
  // Copies the whole record, since the caller's may be gone when the task runs.
  Run(std::move(reply), [record, token](s::Service& svc) {
    nlohmann::json fields = nlohmann::json::object();
    for (const auto& [name, value] : record.fields) fields[name] = value;
    std::optional<std::string> owner;
    // An empty token becomes "no owner" and is not passed on as a token to be looked up.
    if (!token.empty()) owner = token;
    return Convert<Done>(svc.PostRecord(record.className, owner, fields, kClient),
                         [](const s::RecordStored&) { return Done{}; });
  });
}

void InProcessTransport::PostScore(const std::string& token, int board, std::int64_t score, const std::string& proof,
                                   Reply<ScorePosted> reply) {
  std::optional<std::string> replay;
  // The service takes the replay as the same Base64 text the HTTP body carries. An empty proof
  // leaves it unset, and requireProofs then decides whether the score is taken.
  if (!proof.empty()) replay = web::Base64(proof);
  Run(std::move(reply), [token, board, score, replay = std::move(replay)](s::Service& svc) {
    return Convert<ScorePosted>(svc.PostScore(token, board, score, replay), [](const s::ScorePosted& p) {
      return ScorePosted{p.best, p.rank, p.improved};
    });
  });
}

void InProcessTransport::EntryReplay(int board, std::int64_t place, Reply<std::string> reply) {
  Run(std::move(reply), [board, place](s::Service& svc) {
    // The replay comes back as raw bytes, with no Base64 to undo on this side.
    return Convert<std::string>(svc.EntryReplay(board, place), [](const std::string& bytes) { return bytes; });
  });
}

void InProcessTransport::Scores(int board, int limit, int offset, Reply<BoardPage> reply) {
  // The limit and offset are passed on unchecked; the service applies its own rules to them.
  Run(std::move(reply), [board, limit, offset](s::Service& svc) {
    return Convert<BoardPage>(svc.Scores(board, limit, offset), [](const s::BoardPage& p) {
      return BoardPage{p.total, EntriesOf(p.entries)};
    });
  });
}

void InProcessTransport::AroundMe(const std::string& token, int board, int around, Reply<MyPlace> reply) {
  Run(std::move(reply), [token, board, around](s::Service& svc) {
    return Convert<MyPlace>(svc.ScoresAroundMe(token, board, around), [](const s::MyPlace& p) {
      MyPlace place;
      place.entries = EntriesOf(p.entries);
      // The username stays empty, as it does over HTTP. A player without a score here gets the
      // entries with place.me unset.
      if (p.me) place.me = BoardEntry{p.me->rank, {}, p.me->score};
      return place;
    });
  });
}

}  // namespace zoki::backend

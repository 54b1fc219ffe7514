/*
 * Keeps up to two sessions, the user's, which is also saved through sessionFile_, and the
 * device's, held in memory, and gets, uses and ends them through the transport. Each transport
 * callback that touches the object holds self_, a shared pointer to a Backend pointer that the
 * destructor nulls, so a late reply stops before it reaches a member. A session may change while a
 * request is under way, so replies about a token compare it with the current one before they alter
 * anything.
 */
#include "platform/backend_sdk/backend.hpp"

#include <utility>

#include "platform/backend_sdk/credential_files.hpp"
#include "platform/log.hpp"

namespace zoki::backend {

namespace {
constexpr const char* kInvalidToken = "invalid_token";
}  // namespace

// identity_ is read from transport_, as the parameter has been moved from by then; transport_ must
// therefore be declared before identity_ in the class.
Backend::Backend(TaskRunner& tasks, std::unique_ptr<Transport> transport, std::unique_ptr<TextStorage> sessionFile,
                 std::unique_ptr<TextStorage> deviceFile)
    : tasks_(tasks),
      transport_(std::move(transport)),
      sessionFile_(std::move(sessionFile)),
      deviceFile_(std::move(deviceFile)),
      identity_(transport_->Identity()),
      self_(std::make_shared<Backend*>(this)) {}

// Replies still under way find null and return without calling their `done`.
Backend::~Backend() { *self_ = nullptr; }

// Hands an answer that is already known to the task runner instead of calling it in place.
void Backend::Later(std::function<void()> reply) { tasks_.Post({}, std::move(reply)); }

// The kept session is in use before the check answers. Only an invalid_token reply ends it; any
// other error leaves it in place.
void Backend::Restore() {
  session_ = ReadSession(*sessionFile_, identity_);
  if (!session_) return;
  const std::string token = session_->token;
  transport_->Me(token, [self = self_, token](Answer<User> a) {
    Backend* b = *self;
    if (!b) return;
    if (a.ok()) {
      // The name as the backend has it now.
      if (b->session_ && b->session_->token == token && b->session_->user.username != a.value->username) {
        b->session_->user = *a.value;
        WriteSession(*b->sessionFile_, b->identity_, b->session_);
      }
    } else if (a.error.code == kInvalidToken) {
      b->TokenRefused(token);
    } else {
      LogInfo("backend: the kept session could not be checked (" + a.error.message + "); it stays until the backend refuses it");
    }
  });
}

// Comparing tokens keeps a session that is adopted twice from being logged out by its own second
// arrival.
void Backend::Adopt(const Session& session) {
  // The session this one replaces is ended on the backend too, so no token outlives its use.
  if (session_ && session_->token != session.token) transport_->LogOut(session_->token, {});
  session_ = session;
  WriteSession(*sessionFile_, identity_, session_);
}

// Tells the backend nothing, so it is called once the token is known to have ended there.
void Backend::Clear() {
  session_.reset();
  WriteSession(*sessionFile_, identity_, std::nullopt);
}

void Backend::SignUp(const NewUser& user, Completion done) {
  // A new account comes logged in: the backend answers a sign-up with a session.
  transport_->SignUp(user.username, user.password, [self = self_, done = std::move(done)](Answer<Session> a) {
    Backend* b = *self;
    if (!b) return;
    // Adopted before `done` runs, so the caller's code already finds the new session.
    if (a.ok()) b->Adopt(*a.value);
    if (done) done(a.ok() ? std::nullopt : std::optional<Error>(a.error));
  });
}

void Backend::LogIn(const std::string& username, const std::string& password, Completion done) {
  transport_->LogIn(username, password, [self = self_, done = std::move(done)](Answer<Session> a) {
    Backend* b = *self;
    if (!b) return;
    if (a.ok()) b->Adopt(*a.value);
    if (done) done(a.ok() ? std::nullopt : std::optional<Error>(a.error));
  });
}

void Backend::LogOut(Completion done) {
  if (!session_) {
    Later([done = std::move(done)] {
      if (done) done(std::nullopt);
    });
    return;
  }
  // The session stays until the answer comes: after any error but invalid_token the user is still
  // logged in here. The copied token keeps the reply from clearing a newer session.
  const std::string token = session_->token;
  transport_->LogOut(token, [self = self_, token, done = std::move(done)](Answer<Done> a) {
    Backend* b = *self;
    if (!b) return;
    // A token the backend no longer knows is logged out already.
    const bool ended = a.ok() || a.error.code == kInvalidToken;
    if (ended && b->session_ && b->session_->token == token) b->Clear();
    if (done) done(ended ? std::nullopt : std::optional<Error>(a.error));
  });
}

// A failed save is logged and not reported to the caller. Without a session the token is empty,
// and its refusal ends nothing.
void Backend::SaveInBackground(const Record& record) {
  const std::string token = session_ ? session_->token : std::string{};
  transport_->PostRecord(record, token, [self = self_, token, className = record.className](Answer<Done> a) {
    Backend* b = *self;
    if (!b || a.ok()) return;
    if (a.error.code == kInvalidToken && !token.empty()) b->TokenRefused(token);
    LogWarning("backend: a record of class " + className + " was not saved: " + a.error.message);
  });
}

void Backend::Player(std::function<void(Answer<Session>)> done) {
  // The user's session goes before the device's. It is copied, so a log-out before the posted
  // reply runs does not change the answer.
  std::optional<Session> known = session_ ? session_ : device_;
  if (known) {
    Later([known = std::move(*known), done = std::move(done)] {
      if (done) done(Answer<Session>::Of(known));
    });
    return;
  }
  if (deviceId_.empty()) deviceId_ = DeviceId(*deviceFile_, identity_);
  transport_->LogInDevice(deviceId_, [self = self_, done = std::move(done)](Answer<Session> a) {
    Backend* b = *self;
    if (!b) return;
    if (!a.ok()) {
      if (done) done(std::move(a));
      return;
    }
    // Kept even when a user has logged in meanwhile, so Player can fall back on it after a
    // log-out.
    b->device_ = *a.value;
    // A log-in that completed meanwhile plays under its own name.
    if (done) done(Answer<Session>::Of(b->session_ ? *b->session_ : *b->device_));
  });
}

void Backend::TokenRefused(const std::string& token) {
  if (token.empty()) return;
  if (session_ && session_->token == token) {
    LogInfo("backend: the session has ended on the backend; logged out");
    Clear();
  }
  // The device session has no file to update; without a user session, the next Player call logs
  // the device in again.
  if (device_ && device_->token == token) device_.reset();
}

}  // namespace zoki::backend

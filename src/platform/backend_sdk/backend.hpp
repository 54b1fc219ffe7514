// The mobile backend SDK the game uses: accounts (sign up, log in, log out with a user name and
// a password), the current user, data records saved in the background, and the player the
// leaderboard ranks. It stands on one Transport (transport.hpp): HTTP to a zoki-server, or the
// service in-process on a SQLite file (the embedded default).
//
// Everything here is for the frame thread. Requests are asynchronous: a call returns at once and
// its completion runs later on the frame thread, as a task reply, with an error or none. Each
// call is answered on its own; nothing stops several from being under way at once.
//
// The session survives restarts: the token and the user are kept in the session file
// (credential_files.hpp) and restored at start-up, and the token is then checked with the
// backend in the background. Any answer `invalid_token` to the session's token clears the file
// and the current user. A new log-in replaces the session and ends the old one on the backend.
//
// No password, token or device id is ever written to the log.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend_sdk/transport.hpp"
#include "platform/storage/text_storage.hpp"

namespace zoki::backend {

/// A user to be signed up: its name and password, as typed.
struct NewUser {
  std::string username;
  std::string password;
};

class Backend {
 public:
  using Completion = std::function<void(const std::optional<Error>& error)>;

  /// A backend on `transport`, keeping its session in `sessionFile` and this device's id in
  /// `deviceFile`. Nothing is read until Restore.
  Backend(TaskRunner& tasks, std::unique_ptr<Transport> transport, std::unique_ptr<TextStorage> sessionFile,
          std::unique_ptr<TextStorage> deviceFile);
  ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  /// Start-up: the session kept for this backend becomes current at once, and its token is
  /// checked in the background (an `invalid_token` answer clears it; no answer keeps it).
  void Restore();

  void SignUp(const NewUser& user, Completion done);
  void LogIn(const std::string& username, const std::string& password, Completion done);
  /// Ends the session on the backend and here. With nobody logged in there is nothing to end,
  /// and it completes without an error.
  void LogOut(Completion done);
  /// The logged-in user, or null.
  const User* CurrentUser() const { return session_ ? &session_->user : nullptr; }
  /// Saves a record in the background: nothing waits for it, and its outcome is only logged.
  /// The logged-in user, if any, is its owner.
  void SaveInBackground(const Record& record);

  /// The player the boards rank, with the token to send: the logged-in user, or, with nobody
  /// logged in, this device's anonymous player (logged in with the device id the first time it
  /// is needed).
  void Player(std::function<void(Answer<Session>)> done);
  /// Told by a caller whose request with `token` was answered `invalid_token`: the session or
  /// the device's log-in it belongs to is forgotten.
  void TokenRefused(const std::string& token);

  Transport& transport() { return *transport_; }
  /// Backend requests under way that no other service counts.
  int InFlight() const { return transport_->InFlight(); }

 private:
  void Adopt(const Session& session);
  void Clear();
  /// Runs `reply` at the next frame, as a transport's answer would come.
  void Later(std::function<void()> reply);

  TaskRunner& tasks_;
  std::unique_ptr<Transport> transport_;
  std::unique_ptr<TextStorage> sessionFile_;
  std::unique_ptr<TextStorage> deviceFile_;
  std::string identity_;
  std::optional<Session> session_;
  std::optional<Session> device_;
  std::string deviceId_;
  // The replies hold a weak view of this, so that one arriving after the backend is gone does nothing.
  std::shared_ptr<Backend*> self_;
};

}  // namespace zoki::backend

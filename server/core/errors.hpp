// What a request can go wrong with: one code per answer the API gives, with the HTTP status it
// travels under and a short English sentence that the game shows after its own prefix.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace zoki::server {

enum class ErrorCode {
  BadRequest,
  InvalidJson,
  InvalidUsername,
  InvalidPassword,
  UsernameTaken,
  InvalidCredentials,
  InvalidDeviceId,
  InvalidToken,
  InvalidClass,
  InvalidRecord,
  InvalidScore,
  ScoreNotReproduced,
  InvalidQuery,
  NoSuchBoard,
  InvalidClient,
  InvalidImage,
  RateLimited,
  NotFound,
  MethodNotAllowed,
  PayloadTooLarge,
  HeadersTooLarge,
  RequestTimeout,
  Unavailable,
  Internal,
};

/// The code as the API spells it ("invalid_username").
const char* ErrorCodeName(ErrorCode code);
/// The HTTP status the code is answered with.
int ErrorStatus(ErrorCode code);

struct Error {
  ErrorCode code = ErrorCode::Internal;
  std::string message;
  /// Seconds until a rate-limited caller may try again (RateLimited only).
  int retryAfterSeconds = 0;
};

inline Error MakeError(ErrorCode code, std::string message, int retryAfter = 0) {
  return Error{code, std::move(message), retryAfter};
}

/// A value or the error that stopped it.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Error error) : error_(std::move(error)) {}  // NOLINT(google-explicit-constructor)
  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  T&& value() && { return std::move(*value_); }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }
  const Error& error() const { return error_; }

 private:
  std::optional<T> value_;
  Error error_;
};

/// A result that carries no value.
struct Done {};

}  // namespace zoki::server

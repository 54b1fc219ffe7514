/*
 * Translates an ErrorCode into a fixed text name and an HTTP status through two separate switches
 * over the same enum. A new code therefore needs a case in both. Several codes share a status, so
 * the name is what tells them apart.
 */
#include "core/errors.hpp"

namespace zoki::server {

// Returns string literals, which live as long as the program: the caller may keep the pointer and
// must not free it.
const char* ErrorCodeName(ErrorCode code) {
  switch (code) {
    case ErrorCode::BadRequest: return "bad_request";
    case ErrorCode::InvalidJson: return "invalid_json";
    case ErrorCode::InvalidUsername: return "invalid_username";
    case ErrorCode::InvalidPassword: return "invalid_password";
    case ErrorCode::UsernameTaken: return "username_taken";
    case ErrorCode::InvalidCredentials: return "invalid_credentials";
    case ErrorCode::InvalidDeviceId: return "invalid_device_id";
    case ErrorCode::InvalidToken: return "invalid_token";
    case ErrorCode::InvalidClass: return "invalid_class";
    case ErrorCode::InvalidRecord: return "invalid_record";
    case ErrorCode::InvalidScore: return "invalid_score";
    case ErrorCode::ScoreNotReproduced: return "score_not_reproduced";
    case ErrorCode::InvalidQuery: return "invalid_query";
    case ErrorCode::NoSuchBoard: return "no_such_board";
    case ErrorCode::InvalidClient: return "invalid_client";
    case ErrorCode::InvalidImage: return "invalid_image";
    case ErrorCode::RateLimited: return "rate_limited";
    case ErrorCode::NotFound: return "not_found";
    case ErrorCode::MethodNotAllowed: return "method_not_allowed";
    case ErrorCode::PayloadTooLarge: return "payload_too_large";
    case ErrorCode::HeadersTooLarge: return "headers_too_large";
    case ErrorCode::RequestTimeout: return "request_timeout";
    case ErrorCode::Unavailable: return "unavailable";
    case ErrorCode::Internal: return "internal";
  }
  // Reached only by a value that matches no enumerator, such as a stray number cast to ErrorCode.
  return "internal";
}

// Stacked labels fall through to the next return, so a code's place in a group sets its status:
// InvalidUsername runs down to 400.
int ErrorStatus(ErrorCode code) {
  switch (code) {
    case ErrorCode::BadRequest:
    case ErrorCode::InvalidJson:
    case ErrorCode::InvalidUsername:
    case ErrorCode::InvalidPassword:
    case ErrorCode::InvalidDeviceId:
    case ErrorCode::InvalidClass:
    case ErrorCode::InvalidRecord:
    case ErrorCode::InvalidScore:
    case ErrorCode::InvalidQuery:
    case ErrorCode::InvalidImage: return 400;
    case ErrorCode::InvalidClient:
    case ErrorCode::InvalidCredentials:
    // These three answer 401, HTTP's status for failed authentication, while InvalidUsername and
    // InvalidPassword stay with the malformed input at 400.
    case ErrorCode::InvalidToken: return 401;
    case ErrorCode::NotFound:
    case ErrorCode::NoSuchBoard: return 404;
    case ErrorCode::MethodNotAllowed: return 405;
    case ErrorCode::RequestTimeout: return 408;
    case ErrorCode::UsernameTaken: return 409;
    // 422 keeps this apart from InvalidScore's 400: the request could be read, but its content was
    // not accepted.
    case ErrorCode::ScoreNotReproduced: return 422;
    case ErrorCode::PayloadTooLarge: return 413;
    case ErrorCode::RateLimited: return 429;
    case ErrorCode::HeadersTooLarge: return 431;
    case ErrorCode::Unavailable: return 503;
    case ErrorCode::Internal: return 500;
  }
  // Matches the "internal" fallback of ErrorCodeName, so name and status agree for an unknown
  // value as well.
  return 500;
}

}  // namespace zoki::server

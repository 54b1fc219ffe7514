// The page's web requests: the browser's fetch, answers handed back to the frame thread through
// the task runner's reply queue, as the desktop's libcurl client does.
//
// The same rules as the desktop's client, whatever the caller asks for:
//   - only http and https, and redirects are never followed (fetch's "manual" mode: a 3xx
//     comes back as an answer without a status the game could act on, so it reads as an error);
//   - the whole exchange may take at most `totalTimeout`;
//   - an answer body larger than `maxAnswerBytes` is refused (reported as an error).
// A transport error comes back as a short sentence for the player, such as "cannot reach the
// server"; the browser's own wording only reaches the log. Requests carry no cookies or other
// credentials of the page.
//
// fetch answers between frames (a promise of the page's script); the answer waits in the reply
// queue for the next frame, so a routine that awaits it resumes at a frame's first step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

#include "platform/web/http.hpp"

namespace zoki::browser {

struct FetchLimits {
  double totalTimeout = 15.0;  // seconds, from the start of the request to the end of the answer
  std::size_t maxAnswerBytes = 64 * 1024;
};

class FetchHttpClient final : public http::HttpClient {
 public:
  explicit FetchHttpClient(TaskRunner& tasks, FetchLimits limits = {});
  /// Requests still out are forgotten: their answers never arrive.
  ~FetchHttpClient() override;
  FetchHttpClient(const FetchHttpClient&) = delete;
  FetchHttpClient& operator=(const FetchHttpClient&) = delete;

  void Send(http::Request request, std::function<void(http::Response)> onAnswer) override;
  int InFlight() const override { return static_cast<int>(waiting_.size()); }

  /// The page's script hands an answer in (library_zoki.js); public for that entry point.
  void Answer(int id, http::Response response);

 private:
  TaskRunner& tasks_;
  FetchLimits limits_;
  int client_ = 0;  // this client's number on the page
  int next_ = 1;
  std::map<int, std::function<void(http::Response)>> waiting_;
};

}  // namespace zoki::browser

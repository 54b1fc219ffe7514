// The desktop's web requests: libcurl on a few threads of the client's own, answers handed back
// to the frame thread through the task runner's reply queue.
//
// Every request is held to the same rules, whatever the caller asks for:
//   - only http and https, and redirects are never followed (an answer of 3xx comes back as it is);
//   - TLS certificates and host names are verified against the system's store;
//   - connecting may take at most `connectTimeout`, the whole exchange at most `totalTimeout`;
//   - an answer body larger than `maxAnswerBytes` is refused (cut off, reported as an error).
// A transport error comes back as a short sentence for the player (`Response::error`), such as
// "cannot reach the server"; libcurl's own wording only reaches the log.
//
// The requests run on threads of their own rather than on the task runner, so that a headless
// run (whose inline task runner does its work on the frame thread) never waits for the network
// inside a frame: the driver waits for `InFlight()` to reach 0 instead.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/web/http.hpp"

namespace zoki::http {

struct CurlLimits {
  double connectTimeout = 5.0;   // seconds
  double totalTimeout = 15.0;    // seconds, from the start of the request to the end of the answer
  std::size_t maxAnswerBytes = 64 * 1024;
  std::size_t threads = 2;       // requests at once; more wait in line
};

class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient(TaskRunner& tasks, CurlLimits limits = {});
  /// Cancels what is still running (its answers never arrive) and joins the threads.
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  void Send(Request request, std::function<void(Response)> onAnswer) override;

  /// Requests sent whose answer has not yet been handed to the frame thread.
  int InFlight() const override { return inFlight_.load(); }

 private:
  struct Job {
    Request request;
    std::function<void(Response)> onAnswer;
  };
  void Loop();
  Response Perform(const Request& request);

  TaskRunner& tasks_;
  CurlLimits limits_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::atomic<bool> cancel_{false};
  std::atomic<int> inFlight_{0};
  std::vector<std::thread> threads_;
};

/// The sentence the player sees for a libcurl result code (never libcurl's own text).
std::string TransportErrorText(int curlCode);

}  // namespace zoki::http

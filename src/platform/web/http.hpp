// Web requests, behind one small interface. A request goes out with a method, an address, headers
// and a body; its answer (a status, headers, a body) or its transport error (no connection, a
// timeout: no status at all) comes back as a task-runner reply, on the frame thread.
//
//   NullHttpClient   answers every request with a transport error (builds without a network)
//   FakeHttpClient   answers from a script of canned answers and keeps what was asked (tests)
//
// The real client (libcurl on the desktop, fetch in a browser) stands beside them. A routine
// awaits the answer, so a flow such as upload, parse, open reads top to bottom:
//
//   http::Response answer = co_await http::Fetch(services().http, request);
//   if (!answer.ok()) co_return;
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/pending.hpp"
#include "platform/tasks.hpp"

namespace zoki::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method = "GET";
  std::string url;
  Headers headers;
  std::string body;
  /// The largest answer body taken for this request; 0 for the client's own limit. For the few
  /// answers known to be larger than the usual ones (a replay), never for open-ended ones.
  std::size_t maxAnswerBytes = 0;
};

struct Response {
  /// The HTTP status; 0 when there was no answer (then `error` says why).
  int status = 0;
  Headers headers;
  std::string body;
  /// The transport error: empty when an answer came, whatever its status.
  std::string error;

  bool answered() const { return error.empty(); }
  /// An answer with a 2xx status.
  bool ok() const { return answered() && status >= 200 && status < 300; }
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  /// Sends `request`; `onAnswer` runs later on the frame thread, once, with the answer or the
  /// transport error. Returns at once.
  virtual void Send(Request request, std::function<void(Response)> onAnswer) = 0;
  /// Requests sent whose answer has not yet been handed to the frame thread (a driver that must
  /// wait for the network waits for 0). Clients that answer through the task runner at once say 0.
  virtual int InFlight() const { return 0; }
};

/// The answer to `request` as something a routine can co_await.
inline Pending<Response> Fetch(HttpClient& client, Request request) {
  Pending<Response> pending;
  client.Send(std::move(request), [fulfil = pending.Fulfiller()](Response r) { fulfil(std::move(r)); });
  return pending;
}

class NullHttpClient final : public HttpClient {
 public:
  explicit NullHttpClient(TaskRunner& tasks) : tasks_(tasks) {}
  void Send(Request request, std::function<void(Response)> onAnswer) override {
    Response r;
    r.error = "no network in this build (" + request.method + " " + request.url + ")";
    tasks_.Post({}, [onAnswer = std::move(onAnswer), r = std::move(r)]() mutable {
      if (onAnswer) onAnswer(std::move(r));
    });
  }

 private:
  TaskRunner& tasks_;
};

class FakeHttpClient final : public HttpClient {
 public:
  explicit FakeHttpClient(TaskRunner& tasks) : tasks_(tasks) {}

  /// Every request sent so far, oldest first.
  std::vector<Request> requests;
  /// The answers to give, in order; with none left, requests get a transport error.
  std::deque<Response> answers;

  void Send(Request request, std::function<void(Response)> onAnswer) override {
    Response r;
    if (answers.empty()) {
      r.error = "no answer scripted for " + request.method + " " + request.url;
    } else {
      r = std::move(answers.front());
      answers.pop_front();
    }
    requests.push_back(std::move(request));
    tasks_.Post({}, [onAnswer = std::move(onAnswer), r = std::move(r)]() mutable {
      if (onAnswer) onAnswer(std::move(r));
    });
  }

 private:
  TaskRunner& tasks_;
};

}  // namespace zoki::http

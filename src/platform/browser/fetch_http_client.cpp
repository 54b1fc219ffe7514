/*
 * Sends web requests through the page's script and gives each answer to its caller through the
 * task runner. Send files the callback under a number and passes that number to the script;
 * zoki_fetch_answer turns what comes back into a Response, and Answer uses the number to find the
 * callback again. Requests refused before sending take the same posted route, so no callback runs
 * inside Send.
 */
#include "platform/browser/fetch_http_client.hpp"

#include <emscripten.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "platform/log.hpp"
#include "platform/web/open_url.hpp"

extern "C" {
// library_zoki.js
int zoki_fetch_client(void* client);
void zoki_fetch_forget(int client);
void zoki_fetch_send(int client, int id, const char* method, const char* url, const char* headers, const char* body,
                     int bodySize, double timeoutMs, double maxBytes);

// The page's answer: `status` 0 with `error` (a short sentence) and `detail` (the browser's own
// words) for a transport error; headers "name: value" a line.
EMSCRIPTEN_KEEPALIVE void zoki_fetch_answer(void* client, int id, int status, const char* headers, const char* body,
                                            int bodySize, const char* error, const char* detail) {
  zoki::http::Response r;
  r.status = status;
  if (status == 0) {
    r.error = error && *error ? error : "cannot reach the server";
    if (detail && *detail) zoki::LogInfo("web request " + std::to_string(id) + ": " + detail);
  } else {
    std::string all = headers ? headers : "";
    std::size_t at = 0;
    // Splits each line at its first ": ", so "A: x: y" gives name "A" and value "x: y"; a line
    // without ": " is skipped.
    while (at < all.size()) {
      std::size_t end = all.find('\n', at);
      if (end == std::string::npos) end = all.size();
      const std::string line = all.substr(at, end - at);
      const std::size_t colon = line.find(": ");
      if (colon != std::string::npos) r.headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
      at = end + 1;
    }
    if (body && bodySize > 0) r.body.assign(body, static_cast<std::size_t>(bodySize));
  }
  static_cast<zoki::browser::FetchHttpClient*>(client)->Answer(id, std::move(r));
}
}

namespace zoki::browser {

namespace {
// Headers travel as one text of lines ended by '\n' and passed as a C string, so these characters
// would split a header or cut the list short.
bool HeaderIsClean(const std::string& s) {
  for (const char c : s) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}
}  // namespace

FetchHttpClient::FetchHttpClient(TaskRunner& tasks, FetchLimits limits)
    : tasks_(tasks), limits_(limits), client_(zoki_fetch_client(this)) {}

// The page holds a raw pointer to this client, so it must be told before the object goes.
FetchHttpClient::~FetchHttpClient() { zoki_fetch_forget(client_); }

void FetchHttpClient::Send(http::Request request, std::function<void(http::Response)> onAnswer) {
  // Moves the callback out, so Send must return straight after calling it.
  auto refuse = [this, &onAnswer](std::string why) {
    http::Response r;
    r.error = std::move(why);
    tasks_.Post({}, [onAnswer = std::move(onAnswer), r = std::move(r)]() mutable {
      if (onAnswer) onAnswer(std::move(r));
    });
  };
  if (!web::IsWebAddress(request.url)) {
    LogWarning("web request refused: not an http or https address: " + request.url);
    return refuse("not a web address");
  }
  std::string headers;
  for (const auto& [name, value] : request.headers) {
    if (!HeaderIsClean(name) || !HeaderIsClean(value) || name.find(':') != std::string::npos) {
      return refuse("a request header is malformed");
    }
    headers += name + ": " + value + "\n";
  }
  const int id = next_++;
  // Filed before the send, so that an answer finds its callback however soon it comes.
  waiting_.emplace(id, std::move(onAnswer));
  // The time limit goes from seconds to milliseconds (1.5 becomes 1500); a request's
  // maxAnswerBytes of 0 means the client's own limit.
  zoki_fetch_send(client_, id, request.method.c_str(), request.url.c_str(), headers.c_str(), request.body.data(),
                  static_cast<int>(request.body.size()), limits_.totalTimeout * 1000.0,
                  static_cast<double>(request.maxAnswerBytes != 0 ? request.maxAnswerBytes : limits_.maxAnswerBytes));
}

void FetchHttpClient::Answer(int id, http::Response response) {
  auto it = waiting_.find(id);
  // An unknown or already answered number is dropped, so a callback is posted at most once.
  if (it == waiting_.end()) return;
  std::function<void(http::Response)> onAnswer = std::move(it->second);
  waiting_.erase(it);
  tasks_.Post({}, [onAnswer = std::move(onAnswer), r = std::move(response)]() mutable {
    if (onAnswer) onAnswer(std::move(r));
  });
}

}  // namespace zoki::browser

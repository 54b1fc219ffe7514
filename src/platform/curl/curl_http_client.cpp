/*
 * Runs HTTP requests on a pool of worker threads, so Send does not wait for the network. A job
 * goes through the mutex-guarded queue to a worker in Loop, Perform carries it out as one blocking
 * libcurl transfer, and the answer goes back through the task runner's Reply. Each request has its
 * own Transfer for the libcurl callbacks, while all requests share cancel_, with which the
 * destructor breaks off running transfers.
 */
#include "platform/curl/curl_http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <utility>

#include "platform/log.hpp"
#include "platform/web/open_url.hpp"

namespace zoki::http {

namespace {

// libcurl's global set-up is not thread-safe: done once, before the first client's threads run.
struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~CurlGlobal() { curl_global_cleanup(); }
};
void EnsureCurlGlobal() { static CurlGlobal global; }

struct Transfer {
  std::string body;
  Headers headers;
  std::size_t maxBytes = 0;
  bool tooLarge = false;
  const std::atomic<bool>* cancel = nullptr;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // Checked before the append, so the body never exceeds the limit: with 8 bytes held and a limit
  // of 10, a chunk of 3 would make 11 and is dropped whole.
  if (t.body.size() + n > t.maxBytes) {
    t.tooLarge = true;
    return 0;  // anything but n aborts the transfer
  }
  t.body.append(data, n);
  return n;
}

std::string Trim(std::string s) {
  auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  // base() gives the position just after the last non-space character; an all-space string is
  // already empty here.
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return s;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  std::string line(data, n);
  if (line.rfind("HTTP/", 0) == 0) {
    t.headers.clear();  // a new answer (after a 100 Continue): only the last one's headers count
    return n;
  }
  const auto colon = line.find(':');
  if (colon == std::string::npos) return n;
  // Split at the first colon, "Content-Type: text/html" becomes "content-type" and "text/html"; a
  // repeated header gets an entry of its own.
  std::string name = line.substr(0, colon);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  t.headers.emplace_back(std::move(name), Trim(line.substr(colon + 1)));
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& t = *static_cast<Transfer*>(user);
  return t.cancel->load() ? 1 : 0;
}

const char* const kNotAWebAddress = "the server address is not a valid http or https address";

long Millis(double seconds) { return static_cast<long>(seconds * 1000.0); }

}  // namespace

std::string TransportErrorText(int code) {
  switch (static_cast<CURLcode>(code)) {
    case CURLE_URL_MALFORMAT:
      return kNotAWebAddress;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return "cannot reach the server";
    case CURLE_OPERATION_TIMEDOUT:
      return "the server did not answer in time";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
      return "the server's certificate could not be verified";
    case CURLE_FILESIZE_EXCEEDED:
    // A write error counts as too large because OnBody refuses data only when the limit is passed.
    case CURLE_WRITE_ERROR:
      return "the server's answer was too large";
    case CURLE_ABORTED_BY_CALLBACK:
      return "the request was cancelled";
    default:
      return "the connection to the server failed";
  }
}

CurlHttpClient::CurlHttpClient(TaskRunner& tasks, CurlLimits limits) : tasks_(tasks), limits_(limits) {
  EnsureCurlGlobal();
  // At least one worker even when the limits say 0, or queued jobs would wait forever. The threads
  // start in the constructor's body, when the members they use are already constructed.
  const std::size_t n = std::max<std::size_t>(1, limits_.threads);
  for (std::size_t i = 0; i < n; ++i) threads_.emplace_back([this] { Loop(); });
}

CurlHttpClient::~CurlHttpClient() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that a worker between testing the condition and going to sleep cannot
    // miss the wake-up. Jobs still queued are dropped without their onAnswer being called.
    stopping_ = true;
    queue_.clear();
  }
  // OnProgress sees this and ends running transfers, so the joins need not wait for the full
  // timeout.
  cancel_ = true;
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void CurlHttpClient::Send(Request request, std::function<void(Response)> onAnswer) {
  // Counted before a worker can see the job, which could otherwise finish and lower the count
  // first.
  ++inFlight_;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(Job{std::move(request), std::move(onAnswer)});
  }
  wake_.notify_one();
}

void CurlHttpClient::Loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    Response answer = Perform(job.request);
    if (cancel_) return;
    // The count drops when the answer has been handed over, so that a driver that waits for 0
    // and then runs a frame sees the completion in that frame.
    tasks_.Reply([this, onAnswer = std::move(job.onAnswer), answer = std::move(answer)]() mutable {
      if (onAnswer) onAnswer(std::move(answer));
    });
    --inFlight_;
  }
}

Response CurlHttpClient::Perform(const Request& request) {
  Response answer;
  if (!web::IsWebAddress(request.url)) {
    answer.error = kNotAWebAddress;
    LogWarning("http: " + request.method + " request not sent: not an http or https address");
    return answer;
  }
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    answer.error = "the connection to the server failed";
    LogError("http: cannot start a request");
    return answer;
  }
  Transfer transfer;
  transfer.maxBytes = request.maxAnswerBytes != 0 ? request.maxAnswerBytes : limits_.maxAnswerBytes;
  transfer.cancel = &cancel_;

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Redirects are not followed: the caller gets the 3xx status and its headers.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals for timeouts, which does not work reliably with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, Millis(limits_.connectTimeout));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, Millis(limits_.totalTimeout));
  // Stops early when the server announces a size above the limit; OnBody covers answers whose
  // length is not known in advance.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.maxBytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  // Progress calls are off by default; without this OnProgress would not run and cancel_ could not
  // stop a transfer.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  // No proxy from the environment: the game talks to the addresses its settings name.
  curl_easy_setopt(c, CURLOPT_PROXY, "");

  if (request.method == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
  } else {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (request.method != "GET" && request.method != "HEAD") {
    // libcurl keeps this pointer without copying, so request.body must outlive the transfer; the
    // explicit size allows zero bytes in it. For PUT, the custom name set above still replaces the
    // POST this option implies.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  if (request.method == "HEAD") curl_easy_setopt(c, CURLOPT_NOBODY, 1L);

  curl_slist* headers = nullptr;
  // libcurl adds "Expect: 100-continue" to larger posts, which costs a round trip for nothing.
  headers = curl_slist_append(headers, "Expect:");
  for (const auto& [name, value] : request.headers) {
    const std::string line = name + ": " + value;
    // A line break would end the header early and turn the rest into another line of the request.
    if (line.find_first_of("\r\n") != std::string::npos) {
      curl_slist_free_all(headers);
      answer.error = "the request could not be sent";
      LogError("http: a header holds a line break; request not sent");
      return answer;
    }
    headers = curl_slist_append(headers, line.c_str());
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

  const CURLcode result = curl_easy_perform(c);
  curl_slist_free_all(headers);

  if (result != CURLE_OK) {
    // OnBody's refusal surfaces as CURLE_WRITE_ERROR; the flag makes the log name the size limit
    // instead.
    const int code = transfer.tooLarge ? CURLE_FILESIZE_EXCEEDED : result;
    answer.error = TransportErrorText(code);
    // The address may name a host the player typed; the log keeps the method and the reason only.
    LogWarning("http: " + request.method + " request failed: " + curl_easy_strerror(static_cast<CURLcode>(code)));
    return answer;
  }
  // Must be a long, as libcurl writes through a long pointer. A 404 or 500 also arrives here, with
  // error left empty, so callers have to check status too.
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  answer.status = static_cast<int>(status);
  answer.headers = std::move(transfer.headers);
  answer.body = std::move(transfer.body);
  return answer;
}

}  // namespace zoki::http

/*
 * Drives the curl-backed client against local stub servers and checks what a caller gets back:
 * status, body and headers, or a short error sentence with status 0. A request goes out with Send,
 * InFlight shows whether its transfer is still running, and the callback runs when the test calls
 * RunReplies on the task runner. The tests therefore poll in real time and then run the replies by
 * hand. Each test declares the task runner before the client, so the client is destroyed first.
 */
#include "platform/curl/curl_http_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/tasks.hpp"
#include "support/stub_http_server.hpp"

namespace zoki::http {
namespace {

using zoki::testing::StubHttpServer;
using zoki::testing::StubReply;

// Sends one request and waits (in real time) for its answer to reach the frame thread.
Response Exchange(CurlHttpClient& client, InlineTaskRunner& tasks, Request request) {
  // Stays empty until the callback has run, which is how the loop tells "no answer yet" from an
  // answer that carries an error.
  std::optional<Response> got;
  client.Send(std::move(request), [&](Response r) { got = std::move(r); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!got && std::chrono::steady_clock::now() < deadline) {
    // Once nothing is in flight the reply is waiting in the task runner. RunReplies calls the
    // callback on this thread, so got needs no lock.
    if (client.InFlight() == 0) tasks.RunReplies();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(got.has_value()) << "no answer within 30 s";
  // The expectation above records a timeout but does not leave the function, so value_or keeps an
  // empty optional from being read.
  return got.value_or(Response{});
}

TEST(CurlHttpClient, AnswersComeBackOnTheFrameThreadWithStatusBodyAndHeaders) {
  StubHttpServer server([](const std::string&) {
    // The extra header text brings its own line ending. Status 429 is a complete answer but not a
    // success, so answered() and ok() must differ below.
    return StubReply::Answer(429, "{\"error\":1}", "application/json", "Retry-After: 17\r\n");
  });
  InlineTaskRunner tasks;
  CurlHttpClient client(tasks);
  bool answered = false;
  client.Send(Request{"GET", server.url("/v1/x"), {}, {}}, [&](Response) { answered = true; });
  while (client.InFlight() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_FALSE(answered) << "the answer waits for the frame thread's replies";
  tasks.RunReplies();
  ASSERT_TRUE(answered);

  const Response r = Exchange(client, tasks, Request{"GET", server.url("/v1/x"), {}, {}});
  EXPECT_TRUE(r.answered());
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.status, 429);
  EXPECT_EQ(r.body, "{\"error\":1}");
  bool sawRetryAfter = false;
  // The stub sends "Retry-After: 17". Only the lower-case name with a value free of the leading
  // space matches, and |= keeps a match found before later headers.
  for (const auto& [name, value] : r.headers) sawRetryAfter |= name == "retry-after" && value == "17";
  EXPECT_TRUE(sawRetryAfter) << "header names are lower-cased, values trimmed";
}

TEST(CurlHttpClient, PostsSendTheirBodyAndHeaders) {
  StubHttpServer server([](const std::string&) { return StubReply::Answer(201, "made"); });
  InlineTaskRunner tasks;
  CurlHttpClient client(tasks);
  const std::string body(20000, 'x');  // big enough that libcurl would otherwise ask to continue
  const Response r = Exchange(client, tasks,
                              Request{"POST", server.url("/up"), Headers{{"AUTHORIZATION", "Client-ID abc"}}, body});
  EXPECT_EQ(r.status, 201);
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string got = server.requests()[0];
  // Searching backwards from position 0 can match only at the very start, so 0 means the request
  // opens with this line.
  EXPECT_EQ(got.rfind("POST /up HTTP/1.1\r\n", 0), 0u);
  // The line breaks on both sides pin the match to one whole header line, with the name's capitals
  // sent as given.
  EXPECT_NE(got.find("\r\nAUTHORIZATION: Client-ID abc\r\n"), std::string::npos);
  EXPECT_EQ(got.find("Expect:"), std::string::npos);
  EXPECT_EQ(got.substr(got.size() - body.size()), body);
}

TEST(CurlHttpClient, TransportFailuresBecomeShortSentencesAndNeverAStatus) {
  struct Case {
    const char* what;
    StubReply reply;
    const char* error;
  };
  // 65,537 bytes, one more than 64 KiB, so the limit is tested right at its edge.
  const std::string huge(64 * 1024 + 1, 'a');
  // The cut-off answer promises 100 bytes and brings 5. The last case gives no length at all, so
  // its size can only be noticed while the bytes arrive.
  const Case cases[] = {
      {"a hanging server", StubReply::Hang(), "the server did not answer in time"},
      {"a connection closed at once", StubReply::Close(), "the connection to the server failed"},
      {"an answer cut off", StubReply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort"),
       "the connection to the server failed"},
      {"garbage", StubReply::Raw("NOT HTTP AT ALL\r\n\r\n"), "the connection to the server failed"},
      {"an answer over 64 KiB", StubReply::Answer(200, huge), "the server's answer was too large"},
      {"an endless answer of unknown length", StubReply::Raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + huge),
       "the server's answer was too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StubHttpServer server([&](const std::string&) { return c.reply; });
    InlineTaskRunner tasks;
    CurlLimits limits;
    // Half a second ends the hanging case long before the 30 s that Exchange is willing to wait.
    limits.totalTimeout = 0.5;
    CurlHttpClient client(tasks, limits);
    const Response r = Exchange(client, tasks, Request{"GET", server.url("/"), {}, {}});
    EXPECT_FALSE(r.answered());
    // Status stays 0 even where the server did send a 200 line, as in the cut-off and oversized
    // cases.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.error, c.error);
  }
}

TEST(CurlHttpClient, ARequestMayTakeALargerAnswerThanTheClientsOwnLimit) {
  // 200 KiB lies above the client's default limit and between the two limits set on the request
  // below: 256 KiB lets it through, 100 KiB does not. The last step shows that a request's own
  // limit is enforced, not merely a way to switch the check off.
  const std::string big(200 * 1024, 'r');
  StubHttpServer server([&](const std::string&) { return StubReply::Answer(200, big, "application/octet-stream"); });
  InlineTaskRunner tasks;
  CurlHttpClient client(tasks);
  Request request{"GET", server.url("/replay"), {}, {}};
  EXPECT_EQ(Exchange(client, tasks, request).error, "the server's answer was too large");
  request.maxAnswerBytes = 256 * 1024;
  const Response r = Exchange(client, tasks, request);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body.size(), big.size());
  request.maxAnswerBytes = 100 * 1024;
  EXPECT_EQ(Exchange(client, tasks, request).error, "the server's answer was too large");
}

TEST(CurlHttpClient, RefusesWhatItMustNotDo) {
  InlineTaskRunner tasks;
  CurlHttpClient client(tasks);
  {
    SCOPED_TRACE("nobody listening");
    // The stub is gone at the end of the inner block and only its port number is kept, so
    // connecting itself fails. That gives a different sentence from a connection that was accepted
    // and then closed.
    int port;
    { StubHttpServer gone([](const std::string&) { return StubReply::Close(); }); port = gone.port(); }
    const Response r = Exchange(client, tasks, Request{"GET", "http://127.0.0.1:" + std::to_string(port) + "/", {}, {}});
    EXPECT_EQ(r.error, "cannot reach the server");
  }
  // libcurl itself can be built to speak these schemes, so the client has to narrow them to http
  // and https.
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(Exchange(client, tasks, Request{"GET", url, {}, {}}).error,
              "the server address is not a valid http or https address");
  }
  {
    SCOPED_TRACE("redirects are answers, never followed");
    // The redirect points at a live server. Following it would change the status to 200 and leave
    // a request recorded here.
    StubHttpServer elsewhere([](const std::string&) { return StubReply::Answer(200, "followed"); });
    StubHttpServer server([&](const std::string&) {
      return StubReply::Answer(302, "", "text/plain", "Location: " + elsewhere.url("/") + "\r\n");
    });
    const Response r = Exchange(client, tasks, Request{"POST", server.url("/"), {}, "x"});
    EXPECT_EQ(r.status, 302);
    EXPECT_TRUE(elsewhere.requests().empty());
  }
  {
    SCOPED_TRACE("a header that would smuggle a second header");
    StubHttpServer server([](const std::string&) { return StubReply::Answer(200, "sent"); });
    // Written out as it stands, the line break in the value would start a header line of its own.
    // The request must fail before the server sees any of it.
    const Response r = Exchange(client, tasks, Request{"GET", server.url("/"), Headers{{"X-A", "1\r\nX-B: 2"}}, {}});
    EXPECT_FALSE(r.answered());
    EXPECT_TRUE(server.requests().empty());
  }
}

TEST(CurlHttpClient, AClientDestroyedWithARequestHangingStopsAtOnce) {
  StubHttpServer server([](const std::string&) { return StubReply::Hang(); });
  InlineTaskRunner tasks;
  const auto start = std::chrono::steady_clock::now();
  {
    // The inner block ends only after the server has recorded the request, so the client is
    // destroyed in the middle of a transfer, not before it began.
    CurlHttpClient client(tasks);
    client.Send(Request{"GET", server.url("/"), {}, {}}, [](Response) { ADD_FAILURE() << "a cancelled request answered"; });
    while (server.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Had the destroyed client left a reply behind, this would run it and trip the failure in the
  // callback.
  tasks.RunReplies();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "not the 15 s request timeout";
}

}  // namespace
}  // namespace zoki::http

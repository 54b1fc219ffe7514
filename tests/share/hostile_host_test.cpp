// The score post against image hosts that misbehave, over the real web client and a loopback
// server: none of them crashes or holds up the game, and each ends as the post's rules say.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/curl/curl_http_client.hpp"
#include "share/share_fixture.hpp"
#include "support/stub_http_server.hpp"

namespace zoki::testing {
namespace {

// The client's own time limits, made short: a host that hangs is given up on within a second.
http::CurlLimits ShortLimits() {
  http::CurlLimits limits;
  limits.connectTimeout = 1.0;
  limits.totalTimeout = 1.0;
  return limits;
}

std::string EntityBomb() {
  std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE data [\n<!ENTITY l0 \"lol\">\n";
  for (int i = 1; i <= 9; ++i) {
    xml += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) xml += "&l" + std::to_string(i - 1) + ";";
    xml += "\">\n";
  }
  return xml + "]>\n<data><link>&l9;</link></data>";
}

TEST_F(ShareTest, HostsThatMisbehaveEndThePostAsTheRulesSay) {
  struct Case {
    const char* what;
    StubReply reply;
    bool down;        // the host is not there at all
    bool opens;       // the compose page opens ...
    std::string end;  // ... and the post text ends so (percent-encoded)
  } cases[] = {
      {"down", StubReply::Close(), true, true, "store%20"},
      {"closes without answering", StubReply::Close(), false, true, "store%20"},
      {"hangs", StubReply::Hang(), false, true, "store%20"},
      {"answers an error status", StubReply::Answer(503, "<html>busy</html>", "text/html"), false, false, ""},
      {"answers something that is not XML", StubReply::Answer(200, "\x89PNG\r\n\x1a\n\0\0", "image/png"), false, false,
       ""},
      {"answers half an answer", StubReply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n<data><link>"), false, true,
       "store%20"},
      {"answers more than 64 KiB", StubReply::Answer(200, "<data><link>" + std::string(70000, 'x') + "</link></data>"),
       false, true, "store%20"},
      {"answers an entity bomb", StubReply::Answer(200, EntityBomb(), "application/xml"), false, false, ""},
      {"answers as it should", StubReply::Answer(200, "<data><link>http://h/i/ab.jpg</link></data>", "application/xml"),
       false, true, "store%20http%3A%2F%2Fh%2Fi%2Fab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    opened.clear();
    log.clear();
    auto host = std::make_unique<StubHttpServer>([&c](const std::string&) { return c.reply; });
    settings.shareUploadUrl = host->url();
    if (c.down) host.reset();  // its port is free again: nothing listens there
    http::CurlHttpClient client(services.null.tasks(), ShortLimits());
    UseHttp(client);
    Load();
    gm().TweetFunction();
    Frames(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (client.InFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(client.InFlight(), 0) << "the upload never ended";
    Frames(2);
    ASSERT_EQ(opened.size(), c.opens ? 1u : 0u) << Log();
    if (c.opens) {
      const std::string tail = c.end + "&hashtags=zoki,rhythm";
      EXPECT_EQ(opened[0].substr(opened[0].size() - std::min(opened[0].size(), tail.size())), tail) << opened[0];
    }
    engine.UnloadScene();
    UseHttp(fake);
  }
}

}  // namespace
}  // namespace zoki::testing

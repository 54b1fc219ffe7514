// A game scene whose score post goes through test services: a screen of a fixed picture, the
// real JPEG encoder, and a web client of the test's choosing (canned answers, or libcurl
// against a loopback server). The log is kept, and every address opened.
#pragma once

#include <sodium.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "game/game_fixture.hpp"
#include "platform/log.hpp"
#include "platform/picture/picture.hpp"
#include "platform/sdl/screen_pictures.hpp"
#include "platform/web/http.hpp"

namespace zoki::testing {

/// A screen that always shows the same small picture, and counts how often it is taken.
class FixedScreen final : public picture::ScreenCapture {
 public:
  FixedScreen(int w, int h) {
    shown.width = w;
    shown.height = h;
    shown.rgba.assign(static_cast<std::size_t>(w * h * 4), 0x80);
  }
  bool Capture(picture::Picture& out, std::string&) override {
    ++captures;
    out = shown;
    return true;
  }
  picture::Picture shown;
  int captures = 0;
};

/// Percent-decoding of one form value ('+' is a space).
inline std::string FormDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

/// The fields of a form body, in their order.
inline std::vector<std::pair<std::string, std::string>> FormFieldsOf(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> fields;
  std::size_t start = 0;
  while (start <= body.size()) {
    const std::size_t amp = std::min(body.find('&', start), body.size());
    const std::string pair = body.substr(start, amp - start);
    const std::size_t eq = pair.find('=');
    fields.emplace_back(FormDecode(pair.substr(0, eq)), eq == std::string::npos ? "" : FormDecode(pair.substr(eq + 1)));
    start = amp + 1;
  }
  return fields;
}

inline std::optional<std::string> Unbase64(const std::string& text) {
  std::string out(text.size(), '\0');
  std::size_t n = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr, &n,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(n);
  return out;
}

class ShareTest : public GameTest {
 protected:
  ShareTest() {
    settings.shareClientId = "test-client-id";
    settings.shareUploadUrl = "http://images.zoki.test";
    settings.shareIntentUrl = "https://social.zoki.test";
    settings.shareHashtags = {"zoki", "rhythm"};
    settings.urlStore = "https://zoki.example/store";
    services.onOpen = [this](const std::string& url) { opened.push_back(url); };
    UseHttp(fake);
    previousSink_ = SetLogSink([this](LogLevel, std::string_view line) {
      std::lock_guard lock(logMutex_);
      log.emplace_back(line);
    });
  }
  ~ShareTest() override {
    engine.UnloadScene();
    SetLogSink(previousSink_);
  }
  void UseHttp(http::HttpClient& client) {
    Services s = engine.services();
    s.http = &client;
    s.capture = &screen;
    s.jpeg = &jpeg;
    engine.SetServices(s);
  }
  bool Logged(const std::string& part) {
    std::lock_guard lock(logMutex_);
    for (const std::string& line : log) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::string Log() {
    std::lock_guard lock(logMutex_);
    std::string all;
    for (const std::string& line : log) all += line + "\n";
    return all;
  }

  FixedScreen screen{8, 4};
  sdl::SdlJpegEncoder jpeg;
  http::FakeHttpClient fake{services.null.tasks()};
  std::vector<std::string> opened;
  std::vector<std::string> log;

 private:
  LogSink previousSink_;
  std::mutex logMutex_;
};

}  // namespace zoki::testing

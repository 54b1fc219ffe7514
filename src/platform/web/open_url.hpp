// Opening a web address in the player's browser, behind one small interface:
//
//   SystemUrlOpener    the desktop's opener (xdg-open), started with the address as one argument
//   NullUrlOpener      opens nothing (tests, runs without a browser)
//   UrlOpenerFunction  hands each address to a function (the headless driver prints it, tests
//                      record it)
//
// A browser binding stands beside them with the page's window.open.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace zoki::web {

/// True for an http or https address with a host and no spaces or control characters: the only
/// kind the game hands to a browser.
bool IsWebAddress(std::string_view url);

/// Starts the desktop's opener (xdg-open) with the address as its one argument — no shell is
/// involved, so nothing in the address is ever run. False (logged) for an address that is not a
/// web address or when the opener cannot be started.
bool OpenInBrowser(const std::string& url);

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  /// Opens the address; returns at once. The caller has checked that it is a web address.
  virtual void Open(const std::string& url) = 0;
};

class SystemUrlOpener final : public UrlOpener {
 public:
  void Open(const std::string& url) override { OpenInBrowser(url); }
};

class NullUrlOpener final : public UrlOpener {
 public:
  void Open(const std::string&) override {}
};

class UrlOpenerFunction final : public UrlOpener {
 public:
  explicit UrlOpenerFunction(std::function<void(const std::string&)> fn) : fn_(std::move(fn)) {}
  void Open(const std::string& url) override {
    if (fn_) fn_(url);
  }

 private:
  std::function<void(const std::string&)> fn_;
};

}  // namespace zoki::web

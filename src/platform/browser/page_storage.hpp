// Saved progress in the browser: the preference store's text under one key of the page's local
// storage, so that it survives a reload and a closed tab. The store on top is the desktop's
// (the same format, checksum and rules for damaged data); only where the text lives differs.
//
// - Replace is one setItem, which the browser applies whole: a reload or a crash at any moment
//   leaves the old text or the new one. A full or switched-off storage is a failed save and
//   leaves the old text as it was.
// - KeepAside copies a damaged text to "<key>.damaged-N" (the first N not taken, so an earlier
//   copy is never overwritten) and then removes it from the key.
// - A storage the page may not use (switched off, a sandboxed frame) reads as Unreadable, so the
//   store never writes defaults over progress it could not see.
// - Each entry holds the text one character a byte, as the file holds it.
#pragma once

#include <string>

#include "platform/storage/text_storage.hpp"

namespace zoki::browser {

class PageStorage final : public TextStorage {
 public:
  /// The text under `key` ("zoki/data/prefs.txt").
  explicit PageStorage(std::string key) : key_(std::move(key)) {}

  const std::string& Name() const override { return key_; }
  ReadOutcome Read(std::size_t limit, std::string& text, std::string& failure) override;
  WriteOutcome Replace(std::string_view text, std::string& failure) override;
  bool KeepAside(std::string& keptAs, std::string& failure) override;
  /// A save is one step: nothing is ever left behind.
  std::string RemoveLeftovers(bool& failed) override {
    failed = false;
    return {};
  }

 private:
  std::string key_;
};

}  // namespace zoki::browser

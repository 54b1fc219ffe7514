// A text storage in memory, for tests: it keeps what was written, and fails when told to, so a
// test can show what the preference store does when the disk is full or the file cannot be read.
#pragma once

#include <string>
#include <vector>

#include "platform/storage/text_storage.hpp"

namespace zoki {

class MemoryStorage final : public TextStorage {
 public:
  explicit MemoryStorage(std::string name = "memory") : name_(std::move(name)) {}

  /// The present text; absent until written (or set).
  bool exists = false;
  std::string text;
  /// Copies kept aside, oldest first.
  std::vector<std::string> keptAside;
  /// Failures to order: reads report Unreadable, writes fail, keeping aside fails.
  bool unreadable = false;
  bool failWrites = false;
  bool failKeepAside = false;
  int writes = 0;

  const std::string& Name() const override { return name_; }
  ReadOutcome Read(std::size_t limit, std::string& out, std::string& failure) override {
    if (unreadable) {
      failure = "cannot read it: fault ordered by the test";
      return ReadOutcome::Unreadable;
    }
    if (!exists) return ReadOutcome::Missing;
    if (text.size() > limit) return ReadOutcome::TooLarge;
    out = text;
    return ReadOutcome::Read;
  }
  WriteOutcome Replace(std::string_view newText, std::string& failure) override {
    if (failWrites) {
      failure = "cannot write: fault ordered by the test; the old file is unchanged";
      return WriteOutcome::Failed;
    }
    text = newText;
    exists = true;
    ++writes;
    return WriteOutcome::Written;
  }
  bool KeepAside(std::string& keptAs, std::string& failure) override {
    if (failKeepAside) {
      failure = "cannot keep it aside: fault ordered by the test";
      return false;
    }
    keptAside.push_back(text);
    keptAs = name_ + ".damaged-" + std::to_string(keptAside.size());
    exists = false;
    text.clear();
    return true;
  }
  std::string RemoveLeftovers(bool& failed) override {
    failed = false;
    return {};
  }

 private:
  std::string name_;
};

}  // namespace zoki

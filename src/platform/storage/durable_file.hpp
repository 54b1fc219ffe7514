// The saved progress as a file on a POSIX file system, replaced so that a crash or a power cut at
// any moment leaves either the old file or the new one, whole:
//
//   write "<file>.tmp" in the same folder, fsync it, rename it over "<file>", fsync the folder.
//
// A damaged file is kept aside as "<file>.damaged-N", the first N not yet taken (link() refuses
// an existing name, so an earlier copy is never overwritten). The folder and its parents are
// made at the first Replace.
#pragma once

#include <string>

#include "platform/storage/text_storage.hpp"

namespace zoki {

class DurableFile final : public TextStorage {
 public:
  explicit DurableFile(std::string path) : path_(std::move(path)) {}

  const std::string& Name() const override { return path_; }
  ReadOutcome Read(std::size_t limit, std::string& text, std::string& failure) override;
  WriteOutcome Replace(std::string_view text, std::string& failure) override;
  bool KeepAside(std::string& keptAs, std::string& failure) override;
  std::string RemoveLeftovers(bool& failed) override;

 private:
  std::string TempPath() const;

  std::string path_;
};

}  // namespace zoki

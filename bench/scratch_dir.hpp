// A scratch folder for a benchmark's files (banks, WAV files, the preference store), made
// fresh under the system's temporary folder and removed with its contents afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace zoki::bench {

struct ScratchDir {
  explicit ScratchDir(const std::string& name)
      : dir(std::filesystem::temp_directory_path() / ("zoki-" + name + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::filesystem::path dir;
};

}  // namespace zoki::bench

// Small fixtures shared by the audio tests: cues and banks made on the spot, a scratch folder,
// and a log catcher.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/bank.hpp"
#include "platform/log.hpp"

namespace zoki::audio::testing {

inline Cue MakeCue(int number, std::vector<std::int16_t> samples, int rate = 48000, int channels = 1) {
  Cue cue;
  cue.number = number;
  cue.sampleRate = rate;
  cue.channels = channels;
  cue.samples = std::move(samples);
  return cue;
}

/// A mono ramp 1000, 2000, ... : every frame distinct, so an off-by-one shows.
inline std::vector<std::int16_t> Ramp(int frames, int step = 1000) {
  std::vector<std::int16_t> s;
  for (int i = 0; i < frames; ++i) s.push_back(static_cast<std::int16_t>((i + 1) * step % 32000));
  return s;
}

inline std::shared_ptr<const Bank> MakeBank(std::vector<Cue> cues) {
  LoadResult r = Bank::Make(std::move(cues));
  return r.bank;
}

/// A fresh folder under the system's temporary folder, removed with its contents at the end.
class ScratchDir {
 public:
  ScratchDir() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("zoki-audio-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// Collects log lines while it lives.
class LogCatcher {
 public:
  LogCatcher() {
    previous_ = SetLogSink([this](LogLevel level, std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(level, std::string(line));
    });
  }
  ~LogCatcher() { SetLogSink(std::move(previous_)); }
  LogCatcher(const LogCatcher&) = delete;
  LogCatcher& operator=(const LogCatcher&) = delete;

  std::vector<std::pair<LogLevel, std::string>> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::size_t Count(LogLevel level) const {
    std::size_t n = 0;
    for (const auto& line : Lines()) n += line.first == level ? 1 : 0;
    return n;
  }

 private:
  LogSink previous_;
  mutable std::mutex mutex_;
  std::vector<std::pair<LogLevel, std::string>> lines_;
};

}  // namespace zoki::audio::testing

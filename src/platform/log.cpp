#include "platform/log.hpp"

#include <cstdio>
#include <mutex>
#include <utility>

namespace zoki {
namespace {

std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}

LogSink& Sink() {
  static LogSink s;
  return s;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

}  // namespace

void LogLine(LogLevel level, std::string_view message) {
  std::lock_guard lock(LogMutex());
  if (Sink()) {
    Sink()(level, message);
    return;
  }
  std::fprintf(stderr, "zoki: %s: %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
}

LogSink SetLogSink(LogSink sink) {
  std::lock_guard lock(LogMutex());
  return std::exchange(Sink(), std::move(sink));
}

}  // namespace zoki

/*
 * Turns each message into a single line and hands it to the installed sink or, with none set, to
 * standard error. The message is escaped before the lock is taken; choosing the sink and writing
 * happen under it, as does swapping the sink.
 */
#include "platform/log.hpp"

#include <cstdio>
#include <mutex>
#include <utility>

namespace zoki {
namespace {

// Made on first use, so a log call from another file's static initialiser finds it ready.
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

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

void AppendEscaped(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0xf];
}

// The message with its control characters escaped; most messages have none and are not copied.
std::string_view OneLine(std::string_view message, std::string& storage) {
  std::size_t at = 0;
  while (at < message.size() && !IsControl(static_cast<unsigned char>(message[at]))) ++at;
  // The result views either the message or storage, so both must outlive it.
  if (at == message.size()) return message;
  storage.assign(message.substr(0, at));
  for (; at < message.size(); ++at) {
    const auto c = static_cast<unsigned char>(message[at]);
    if (IsControl(c)) {
      AppendEscaped(storage, c);
    } else {
      storage += static_cast<char>(c);
    }
  }
  return storage;
}

}  // namespace

std::string QuoteForLog(std::string_view text) {
  constexpr std::size_t kShown = 80;
  std::string out = "\"";
  for (std::size_t n = 0; n < text.size() && n < kShown; ++n) {
    const auto c = static_cast<unsigned char>(text[n]);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      AppendEscaped(out, c);
    }
  }
  // Counts bytes of the input, not of the longer escaped output.
  if (text.size() > kShown) out += "...";
  out += '"';
  return out;
}

void LogLine(LogLevel level, std::string_view message) {
  std::string escaped;
  const std::string_view line = OneLine(message, escaped);
  std::lock_guard lock(LogMutex());
  // The sink runs with the lock held and the mutex is not recursive, so a sink must not log or
  // replace the sink itself.
  if (Sink()) {
    Sink()(level, line);
    return;
  }
  std::fprintf(stderr, "zoki: %s: %.*s\n", LevelName(level), static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
}

LogSink SetLogSink(LogSink sink) {
  std::lock_guard lock(LogMutex());
  return std::exchange(Sink(), std::move(sink));
}

}  // namespace zoki

// The log: one line per message on standard error, or wherever a test points it.
// Safe to call from any thread; lines never interleave.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zoki {

enum class LogLevel { Info, Warning, Error };

/// Writes one line: "zoki: warning: <message>".
void LogLine(LogLevel level, std::string_view message);
inline void LogInfo(std::string_view m) { LogLine(LogLevel::Info, m); }
inline void LogWarning(std::string_view m) { LogLine(LogLevel::Warning, m); }
inline void LogError(std::string_view m) { LogLine(LogLevel::Error, m); }

/// Replaces where lines go (tests capture them); an empty function restores standard error.
/// Returns the previous sink.
using LogSink = std::function<void(LogLevel, std::string_view)>;
LogSink SetLogSink(LogSink sink);

}  // namespace zoki

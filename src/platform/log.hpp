// The log: one line per message on standard error, or wherever a test points it.
// Safe to call from any thread; lines never interleave.
//
// A message is always one line: a control character in it (a newline, a carriage return, an
// escape) is written as \xNN, so text from outside can never add a line that looks like the
// program's own. Outside text that a message quotes goes through QuoteForLog.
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

/// Outside text (an address, a settings value, a key, a script's word) as a log line shows it:
/// between double quotes, printable ASCII as it is, every other byte and '"' and '\' as \xNN,
/// cut short after 80 bytes with "...".
std::string QuoteForLog(std::string_view text);

/// Replaces where lines go (tests capture them); an empty function restores standard error.
/// Returns the previous sink.
using LogSink = std::function<void(LogLevel, std::string_view)>;
LogSink SetLogSink(LogSink sink);

}  // namespace zoki

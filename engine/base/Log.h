#pragma once
// The one logging entry point of the engine and of the system built on it. Every line has a
// level: what a running game reports in passing (info), what went wrong but was handled
// (warning), and what failed (error). The host decides which levels reach the console.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };
const char* logLevelName(LogLevel level);

// printf-style; the formatted line goes to the current sink (standard error by default).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logText(std::string_view line, LogLevel level = LogLevel::Info);

using LogSink = std::function<void(std::string_view line)>;
using LevelledLogSink = std::function<void(LogLevel level, std::string_view line)>;
// Replaces the sink; an empty function restores the default. Returns the previous sink (a sink
// set with levels comes back as one that passes its lines on as info).
LogSink setLogSink(LogSink sink);
LevelledLogSink setLevelledLogSink(LevelledLogSink sink);

// Collects log lines while alive (tests): restores the previous sink when destroyed.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return _lines; }
    const std::vector<LogLevel>& levels() const { return _levels; }
    bool contains(std::string_view fragment) const;
    size_t count(std::string_view fragment) const;
    // The level of the first line containing the fragment (info when there is none).
    LogLevel levelOf(std::string_view fragment) const;
    void clear()
    {
        _lines.clear();
        _levels.clear();
    }

private:
    std::vector<std::string> _lines;
    std::vector<LogLevel> _levels;
    LevelledLogSink _previous;
};

} // namespace engine

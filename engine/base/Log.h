#pragma once
// The one logging entry point of the engine and of the system built on it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// printf-style; the formatted line goes to the current sink (standard error by default).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logText(std::string_view line);

using LogSink = std::function<void(std::string_view line)>;
// Replaces the sink; an empty function restores the default. Returns the previous sink.
LogSink setLogSink(LogSink sink);

// Collects log lines while alive (tests): restores the previous sink when destroyed.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return _lines; }
    bool contains(std::string_view fragment) const;
    size_t count(std::string_view fragment) const;
    void clear() { _lines.clear(); }

private:
    std::vector<std::string> _lines;
    LogSink _previous;
};

} // namespace engine

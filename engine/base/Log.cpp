/*
 * Formats printf-style messages and passes each with its level to the one installed sink, or to
 * standard error when there is none. A single mutex covers both the sink call and its replacement,
 * so lines from different threads do not interleave and a sink is not swapped while it runs.
 * LogCapture installs itself as that sink and puts the former one back, so nested captures must
 * end in reverse order.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {

namespace {
std::mutex g_logMutex;
LevelledLogSink g_sink;

void writeDefault(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (line.empty() || line.back() != '\n')
        std::fputc('\n', stderr);
}

// Each thread formats into its own line, which keeps its storage: logging on a per-frame path
// allocates nothing once the longest line has been seen. A sink cannot log from inside itself
// (the sink lock is held), so the line is never overwritten while a sink reads it.
void logFormatted(LogLevel level, const char* format, va_list args)
{
    thread_local std::string line;
    va_list copy;
    va_copy(copy, args);
    // This pass only measures, on a copy because the second pass still needs the arguments unread.
    // A negative result, a formatting error, leaves the line empty.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    line.resize(length > 0 ? static_cast<size_t>(length) : 0);
    // The extra byte is for the terminator, which lands on the string's own: a length of 5 passes
    // 6.
    if (length > 0)
        std::vsnprintf(line.data(), line.size() + 1, format, args);
    logText(line, level);
}
} // namespace

const char* logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "info";
}

void logText(std::string_view line, LogLevel level)
{
    std::lock_guard lock(g_logMutex);
    if (g_sink)
        g_sink(level, line);
    else
        writeDefault(line);
}

void log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logFormatted(LogLevel::Info, format, args);
    va_end(args);
}

void logWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logFormatted(LogLevel::Warning, format, args);
    va_end(args);
}

void logError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logFormatted(LogLevel::Error, format, args);
    va_end(args);
}

LevelledLogSink setLevelledLogSink(LevelledLogSink sink)
{
    std::lock_guard lock(g_logMutex);
    LevelledLogSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

LogSink setLogSink(LogSink sink)
{
    LevelledLogSink previous =
        setLevelledLogSink(sink ? LevelledLogSink([sink = std::move(sink)](LogLevel, std::string_view line) { sink(line); })
                                : LevelledLogSink());
    // The default comes back as an empty function, not a wrapped one, so handing it to setLogSink
    // again restores the default.
    if (!previous)
        return {};
    return [previous = std::move(previous)](std::string_view line) { previous(LogLevel::Info, line); };
}

LogCapture::LogCapture()
{
    // Both vectors grow together, so one index names a line and its level; levelOf depends on
    // that.
    _previous = setLevelledLogSink([this](LogLevel level, std::string_view line) {
        _lines.emplace_back(line);
        _levels.push_back(level);
    });
}

LogCapture::~LogCapture() { setLevelledLogSink(std::move(_previous)); }

bool LogCapture::contains(std::string_view fragment) const { return count(fragment) > 0; }

// Counts lines, not occurrences: a line holding the fragment twice adds 1.
size_t LogCapture::count(std::string_view fragment) const
{
    size_t n = 0;
    for (const auto& line : _lines)
        if (line.find(fragment) != std::string::npos)
            ++n;
    return n;
}

LogLevel LogCapture::levelOf(std::string_view fragment) const
{
    for (size_t i = 0; i < _lines.size(); ++i)
        if (_lines[i].find(fragment) != std::string::npos)
            return _levels[i];
    return LogLevel::Info;
}

} // namespace engine

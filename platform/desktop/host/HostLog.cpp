/*
 * Routes engine log lines to a file in the storage folder and to stderr for as long as a HostLog
 * object lives. The constructor opens the file, installs a sink that stamps and tags the file's
 * lines, then points ALSA's error handler at the engine log, so ALSA messages pass through the
 * same sink. The destructor detaches both and closes the file last, because the sink holds its raw
 * pointer.
 */
#include "platform/desktop/host/HostLog.h"

#include "engine/base/Log.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <ctime>
#include <string_view>

namespace desktop {

namespace {

void writeLine(std::FILE* out, std::string_view prefix, std::string_view line)
{
    std::fwrite(prefix.data(), 1, prefix.size(), out);
    std::fwrite(line.data(), 1, line.size(), out);
    // Adds the line break only when the text lacks one, so "a" and "a\n" take up one line each.
    if (line.empty() || line.back() != '\n')
        std::fputc('\n', out);
}

std::string timeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S ", &local);
    return text;
}

void alsaToLog(const char* file, int line, const char* function, int error, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // With error 0 there is no code to explain, so the separator and the error text are both left
    // empty.
    engine::log("<ALSA> %s:%d:(%s) %s%s%s", file, line, function, text, error ? ": " : "",
                error ? snd_strerror(error) : "");
}

} // namespace

HostLog::HostLog(const std::string& storageFolder, bool verbose)
{
    const std::string path = storageFolder + "/" + fileName();
    _file = std::fopen(path.c_str(), "w");
    if (_file)
        _path = path;
    std::FILE* file = _file;
    engine::setLevelledLogSink([file, verbose](engine::LogLevel level, std::string_view line) {
        const std::string_view tag = level == engine::LogLevel::Info      ? ""
                                     : level == engine::LogLevel::Warning ? "[warning] "
                                                                          : "[error] ";
        if (file) {
            writeLine(file, timeStamp() + std::string(tag), line);
            // Flushed after each line, so lines already logged survive if the process crashes.
            std::fflush(file);
        }
        if (verbose || level != engine::LogLevel::Info)
            writeLine(stderr, "", line);
    });
    if (!_file)
        engine::logWarning("<gameclient> cannot write the log file %s", path.c_str());
    snd_lib_error_set_handler(&alsaToLog);
}

HostLog::~HostLog()
{
    snd_lib_error_set_handler(nullptr);
    engine::setLevelledLogSink({});
    if (_file)
        std::fclose(_file);
}

} // namespace desktop

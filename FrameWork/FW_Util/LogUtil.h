#pragma once
// Timestamped lines in the two log files of the writable folder: the game log and the protocol log.

#include <cstdio>
#include <mutex>
#include <string>

class CLogUtil {
public:
    static CLogUtil* GetInstance();
    // Closes the files and deletes the instance.
    static void purgeLogUtil();

    // "%Y/%m/%d %X" local time, two spaces, the formatted text and a newline, flushed at once.
    // "gameLog.txt" is created (or truncated) on the first line.
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The text exactly as it is (never read as a format).
    void logs(const std::string& text);
    // A line of "protocalLog.txt", the text unchanged.
    void logProtocal(const std::string& text);

private:
    CLogUtil() = default;
    ~CLogUtil();

    struct LogFile {
        const char* name;
        FILE* file = nullptr;
        bool failed = false; // the failure to open has been reported
    };

    // Opens the file in the writable folder on first use; null when that fails.
    FILE* open(LogFile& log);
    // Stamp, body(file), newline, flush, under the lock.
    template <typename WriteBody>
    void writeLine(LogFile& log, WriteBody&& body);
    const char* stampNow();

    std::mutex _mutex;
    LogFile _gameLog{"gameLog.txt"};
    LogFile _protocolLog{"protocalLog.txt"};
    char _stamp[64] = {};
};

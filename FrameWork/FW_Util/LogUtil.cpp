/*
 * Writes stamped lines to two files through one shared instance. The public methods differ only in
 * the file and the body they pass to writeLine, which locks, opens the file if needed, stamps,
 * writes and flushes. The lock covers both files and the stamp buffer they share.
 */
#include "FrameWork/FW_Util/LogUtil.h"

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

#include <cstdarg>
#include <ctime>

namespace {
CLogUtil* g_instance = nullptr;
}

CLogUtil* CLogUtil::GetInstance()
{
    if (!g_instance)
        g_instance = new CLogUtil();
    return g_instance;
}

void CLogUtil::purgeLogUtil()
{
    // A later GetInstance makes a new instance, whose first line opens its file with "w" and so
    // empties it.
    delete g_instance;
    g_instance = nullptr;
}

CLogUtil::~CLogUtil()
{
    for (LogFile* log : {&_gameLog, &_protocolLog})
        if (log->file)
            std::fclose(log->file);
}

template <typename WriteBody>
void CLogUtil::writeLine(LogFile& log, WriteBody&& body)
{
    // The mutex is not recursive, so a body must not log through this class.
    std::lock_guard lock(_mutex);
    FILE* file = open(log);
    if (!file)
        return;
    std::fprintf(file, "%s  ", stampNow());
    body(file);
    std::fputc('\n', file);
    std::fflush(file);
}

void CLogUtil::log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The argument list can be walked only once, which holds because writeLine calls the body at
    // most once.
    writeLine(_gameLog, [&](FILE* file) { std::vfprintf(file, format, args); });
    va_end(args);
}

void CLogUtil::logs(const std::string& text)
{
    writeLine(_gameLog, [&](FILE* file) { std::fwrite(text.data(), 1, text.size(), file); });
}

void CLogUtil::logProtocal(const std::string& text)
{
    writeLine(_protocolLog, [&](FILE* file) { std::fwrite(text.data(), 1, text.size(), file); });
}

FILE* CLogUtil::open(LogFile& log)
{
    if (log.file)
        return log.file;
    const std::string folder = engine::FileUtils::getInstance().getWritablePath();
    if (!folder.empty())
        log.file = std::fopen((folder + log.name).c_str(), "w");
    // A failed open is tried again on each later line, but reported only the first time.
    if (!log.file && !log.failed) {
        log.failed = true;
        engine::log("<CLogUtil>cannot open %s in the writable folder \"%s\"", log.name, folder.c_str());
    }
    return log.file;
}

// The result points into the member buffer and lasts until the next stamp, so call it with the
// lock held.
const char* CLogUtil::stampNow()
{
    const std::time_t now = static_cast<std::time_t>(engine::Clock::nowSeconds());
    std::tm local {};
    localtime_r(&now, &local);
    std::strftime(_stamp, sizeof _stamp, "%Y/%m/%d %X", &local);
    return _stamp;
}

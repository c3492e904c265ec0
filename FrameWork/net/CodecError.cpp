/*
 * Formats codec errors and passes them to the engine log, then to the script error handler.
 */
#include "FrameWork/net/CodecError.h"

#include "FrameWork/FW_FrameWork/CLuaErrorUtil.h"
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>

namespace msgwire {

void reportCodecError(const std::string& text) { reportCodecError(text, text); }

void reportCodecError(const std::string& text, const std::string& logLine)
{
    engine::log("%s", logLine.c_str());
    CLuaErrorUtil::instance()->catchMsgFunError(text.c_str());
}

std::string codecText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // vsnprintf stops at this size, so a longer text is cut to 255 characters and its terminator.
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

} // namespace msgwire

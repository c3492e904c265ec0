#pragma once
// The one road of message codec errors: the log, then the scripts' message-error handler.

#include <string>

namespace msgwire {

void reportCodecError(const std::string& text);
// When the log line is worded differently from the text the scripts receive.
void reportCodecError(const std::string& text, const std::string& logLine);
// printf-style formatting of an error text.
std::string codecText(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace msgwire

/*
 * Converts text between GBK and UTF-8 with iconv, passing pure ASCII through unchanged because
 * both encodings store it as the same bytes. Text that cannot be converted gives an empty
 * optional, never a partial result.
 */
#include "tools/datatool/GbkText.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace datatool {

namespace {

bool isAscii(const std::string& text)
{
    // The cast is needed because a signed char would make bytes from 0x80 up negative, and so less
    // than 0x80.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::optional<std::string> convert(const std::string& text, const char* from, const char* to)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out;
    std::string in = text;
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char chunk[256];
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = chunk;
        size_t outLeft = sizeof chunk;
        const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(chunk, sizeof chunk - outLeft);
        // E2BIG only means that the chunk is full, and the loop goes on with the rest. 300
        // three-byte characters take four rounds, as 85 of them, 255 bytes, fit in a chunk.
        // Invalid or cut-off input ends the loop.
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    return ok ? std::optional<std::string>(out) : std::nullopt;
}

} // namespace

std::optional<std::string> gbkToUtf8(const std::string& gbk)
{
    if (isAscii(gbk))
        return gbk;
    auto utf8 = convert(gbk, "GBK", "UTF-8");
    // Converting back catches bytes that decode but would be stored differently on return.
    if (!utf8 || convert(*utf8, "UTF-8", "GBK") != gbk)
        return std::nullopt;
    return utf8;
}

std::optional<std::string> utf8ToGbk(const std::string& utf8)
{
    if (isAscii(utf8))
        return utf8;
    return convert(utf8, "UTF-8", "GBK");
}

} // namespace datatool

/*
 * Turns version text into three int32 numbers, writes them back as text and orders two versions.
 * The text constructor moves one shared position through the string with three takeNumber calls,
 * so the order of those calls decides which number becomes major, minor or patch.
 */
#include "FrameWork/FW_Loader/M_Version.h"

#include "engine/base/Log.h"

#include <cstdio>
#include <limits>

namespace {

constexpr size_t kShortestVersionText = 5;

// The run of digits at pos (0 when there is none), saturated at the largest int32; pos ends
// after the separator that follows it.
int32_t takeNumber(const std::string& text, size_t& pos)
{
    int64_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
        // Clamping inside the loop keeps value at 2147483647 or less before the next
        // multiplication by ten, so a digit run of any length cannot overflow the int64.
        if (value > std::numeric_limits<int32_t>::max())
            value = std::numeric_limits<int32_t>::max();
    }
    // Skips whatever character ended the run, not just a dot: "1a2#3" reads as 1.2.3. At the end
    // of the text pos stays put and the numbers still to be read come out as 0.
    if (pos < text.size())
        ++pos;
    return static_cast<int32_t>(value);
}

} // namespace

M_Version::M_Version(const std::string& text)
{
    if (text.size() < kShortestVersionText) {
        engine::log("M_Version construct failed:too short(need >= %d)", int(kShortestVersionText));
        return;
    }
    engine::log("M_Version construct %s", text.c_str());
    size_t pos = 0;
    major = takeNumber(text, pos);
    minor = takeNumber(text, pos);
    patch = takeNumber(text, pos);
}

std::string M_Version::text() const
{
    // Three int32 values of up to 11 characters, two dots and the terminator need at most 36
    // bytes.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%d.%d.%d", major, minor, patch);
    return buffer;
}

int M_Version::compareVersion(const M_Version& other) const
{
    engine::log("compareVersion: %s <> %s", text().c_str(), other.text().c_str());
    const int32_t mine[] = {major, minor, patch};
    const int32_t theirs[] = {other.major, other.minor, other.patch};
    // The first differing number decides, so 1.10.0 is newer than 1.9.9.
    for (int i = 0; i < 3; ++i) {
        if (mine[i] != theirs[i])
            return mine[i] > theirs[i] ? 1 : -1;
    }
    return 0;
}

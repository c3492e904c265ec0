#include "engine/text/TextLayout.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextLayout, Utf8DecodesCharactersAndReplacesBrokenSequences)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string expected;
    };
    const Case cases[] = {
        {"ascii", "Ab1", U"Ab1"},
        {"two to four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", U"\u00E9\u4E2D\U0001F600"},
        {"lone continuation", "a\x80" "b", U"a\uFFFD" "b"},
        {"cut short at the end", "a\xE4\xB8", U"a\uFFFD\uFFFD"},
        {"overlong", "\xC0\xAF\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"past the last character", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::decodeUtf8(c.bytes), c.expected);
    }
}

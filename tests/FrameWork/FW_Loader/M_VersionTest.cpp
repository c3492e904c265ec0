/*
 * Pins down how a version is read from text, printed, compared and logged. Parsing is covered by a
 * table of texts, and ordering by a table of pairs. The log checks capture the engine log around a
 * call, since the messages are part of what is expected.
 */
#include "FrameWork/FW_Loader/M_Version.h"

#include "engine/base/Log.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* text;
    M_Version expected;
};

class VersionText : public testing::TestWithParam<TextCase> {};

TEST_P(VersionText, ReadsThreeRunsOfDigitsEachFollowedByOneSeparator)
{
    // The text is streamed so that a failure names the case that broke.
    EXPECT_EQ(M_Version(GetParam().text), GetParam().expected) << GetParam().text;
}

// In "v1.2.3" the empty run before 'v' takes the first place, so the 3 is never reached. A number
// too large for an int stops at 2147483647 instead of wrapping.
INSTANTIATE_TEST_SUITE_P(
    Texts, VersionText,
    testing::Values(TextCase{"1.2.30#", {1, 2, 30}},       // the local version file's form
                    TextCase{"1.2.3", {1, 2, 3}},          // five characters: long enough
                    TextCase{"1.2", {0, 0, 0}},            // too short
                    TextCase{"1.2.30\n", {1, 2, 30}},
                    TextCase{"1..3.4", {1, 0, 3}},         // an empty run reads as 0
                    TextCase{"v1.2.3", {0, 1, 2}},         // 'v' ends an empty run and is skipped
                    TextCase{"12.0.7.9", {12, 0, 7}},      // a fourth number is not read
                    TextCase{"99999999999.1.1", {2147483647, 1, 1}}));

TEST(M_Version, TooShortATextLogsWhyAndIsZero)
{
    engine::LogCapture log;
    EXPECT_TRUE(M_Version("1.2").isZero());
    EXPECT_TRUE(log.contains("M_Version construct failed:too short(need >= 5)"));
    // A refused text logs only the reason, not the line for a successful construction.
    EXPECT_FALSE(log.contains("M_Version construct 1.2"));
    M_Version("1.2.3");
    EXPECT_TRUE(log.contains("M_Version construct 1.2.3"));
}

TEST(M_Version, TextForm)
{
    EXPECT_EQ(M_Version(1, 2, 30).text(), "1.2.30");
    EXPECT_EQ(M_Version().text(), "0.0.0");
}

struct OrderCase {
    M_Version left;
    M_Version right;
    int expected;
};

TEST(M_Version, TheFirstDifferingComponentDecidesTheOrder)
{
    // The first pair shows that components compare as numbers: 9 is below 10, though as text it
    // would sort after it. Results are exactly -1, 0 or 1.
    const OrderCase cases[] = {
        {{1, 2, 9}, {1, 2, 10}, -1}, {{1, 3, 0}, {1, 2, 10}, 1}, {{2, 0, 0}, {1, 9, 9}, 1},
        {{1, 2, 10}, {1, 2, 10}, 0}, {{0, 0, 0}, {0, 0, 1}, -1},
    };
    for (const OrderCase& c : cases)
        EXPECT_EQ(c.left.compareVersion(c.right), c.expected) << c.left.text() << " <> " << c.right.text();
}

TEST(M_Version, EveryComparisonIsLogged)
{
    engine::LogCapture log;
    M_Version(1, 2, 9).compareVersion(M_Version(1, 2, 10));
    EXPECT_TRUE(log.contains("compareVersion: 1.2.9 <> 1.2.10"));
}

} // namespace

/*
 * Checks the small native helpers scripts reach through CUtilDelegate: bit operations, time, MD5
 * and the clipboard. Manual clocks make the time results exact.
 */
#include "ScriptFixture.h"

#include "FrameWork/FW_Util/Md5Util.h"
#include "engine/base/Clock.h"

#include <cstdlib>
#include <ctime>

TEST_F(ScriptFixture, BitAndOfTwoIntegers)
{
    EXPECT_EQ(run("return CUtilDelegate:bit_and(6, 3)"), 2);
    EXPECT_EQ(run("return CUtilDelegate:bit_and(-1, 255)"), 255);
    // 4294967295 exceeds a signed 32-bit integer, yet its low three bits must survive.
    EXPECT_EQ(run("return CUtilDelegate:bit_and(4294967295, 7)"), 7);
}

TEST_F(ScriptFixture, SecondCurDayCountsFromLocalMidnight)
{
    // Nine hours east of UTC: 16:02:03 UTC is 01:02:03 local time on the next day.
    const char* previous = std::getenv("TZ");
    const std::string saved = previous ? previous : "";
    // POSIX time zone strings count hours west of UTC, so -9 lies to the east.
    setenv("TZ", "XYZ-9", 1);
    tzset();
    {
        engine::ManualClockScope clock((16 * 3600 + 2 * 60 + 3) * 1000LL + 999);
        // 1 x 3600 + 2 x 60 + 3 = 3723; the 999 milliseconds are dropped.
        EXPECT_EQ(run("return CUtilDelegate:SecondCurDay()"), 3723);
    }
    // An unset TZ differs from an empty one, hence the two ways back.
    if (previous)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(ScriptFixture, MilliSecondNowReadsTheEngineClock)
{
    engine::ManualClockScope clock(1'700'000'000'123LL);
    EXPECT_TRUE(holds("CUtilDelegate:milliSecondNow() == 1700000000123"));
}

TEST_F(ScriptFixture, GetMd5DigestsTheTextsBytes)
{
    EXPECT_TRUE(holds("CUtilDelegate:getMd5('abc') == '900150983cd24fb0d6963f7d28e17f72'"));
    run("digest = CUtilDelegate:getMd5('a\\0b')");
    // The explicit length 3 keeps the bytes after the NUL in the digest.
    EXPECT_EQ(global("digest"), CMd5Util::GetMd5CodeByString(std::string_view("a\0b", 3)));
}

TEST_F(ScriptFixture, SetClipDataIsAcceptedAndIgnored)
{
    EXPECT_TRUE(holds("CUtilDelegate:SetClipData('copied') == 0"));
}

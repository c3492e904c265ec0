/*
 * Checks that CLogUtil writes stamped lines into files in the writable folder. The singleton is
 * created on first use and purged after each test, so the next test starts with its own folder and
 * newly opened files. A manual clock fixes the stamps where a test compares whole lines.
 */
#include "FrameWork/FW_Util/LogUtil.h"

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <sstream>

namespace {

// Formats in the local time zone, so the expected text fits the machine's zone.
std::string localStamp(int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local {};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
    return text;
}

// A line that starts like "2024/01/31 12:00:00  " (digits where the pattern has 9).
bool startsWithStamp(const std::string& line)
{
    const std::string pattern = "9999/99/99 99:99:99  ";
    // The stamp takes 19 characters and two spaces, 21 in all; a line with no text behind them
    // does not count.
    if (line.size() <= pattern.size())
        return false;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] == '9' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != pattern[i])
            return false;
    return true;
}

class CLogUtilTest : public testing::Test {
protected:
    void SetUp() override { engine::FileUtils::getInstance().setWritablePath(dir.path().string()); }
    // Runs before the member dir is destroyed, so the log is closed down while its folder still
    // exists.
    void TearDown() override { CLogUtil::purgeLogUtil(); }

    testsupport::TempDir dir;
};

TEST_F(CLogUtilTest, TwoLinesWithTheirTimestamps)
{
    engine::ManualClockScope clock(1'706'702'400'000); // 2024-01-31 12:00:00 UTC
    // This old line must be gone afterwards: the first log of a run starts the file anew, and
    // later ones append.
    dir.write("gameLog.txt", "left from the last run\n");
    CLogUtil::GetInstance()->log("send msg %d len %s", 1201, "16");
    // 61 s later the stamp moves on by one minute and one second, from ...400 to ...461.
    engine::Clock::advanceMs(61'000);
    CLogUtil::GetInstance()->log("recv");

    const std::string expected = localStamp(1'706'702'400) + "  send msg 1201 len 16\n" +
                                 localStamp(1'706'702'461) + "  recv\n";
    const std::string written = testsupport::readWholeFile(dir.file("gameLog.txt"));
    EXPECT_EQ(written, expected);
    std::istringstream lines(written);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(startsWithStamp(line)) << line;
}

TEST_F(CLogUtilTest, TextLinesAreWrittenUnchanged)
{
    // The percent signs have no arguments behind them, so these two calls must not treat the text
    // as a format.
    CLogUtil::GetInstance()->logs("100% of %s and %n");
    CLogUtil::GetInstance()->logProtocal("<1201>%d");
    const std::string game = testsupport::readWholeFile(dir.file("gameLog.txt"));
    const std::string protocol = testsupport::readWholeFile(dir.file("protocalLog.txt"));
    EXPECT_TRUE(game.ends_with("  100% of %s and %n\n")) << game;
    EXPECT_TRUE(protocol.ends_with("  <1201>%d\n")) << protocol;
    EXPECT_EQ(game.find("<1201>"), std::string::npos);
}

TEST_F(CLogUtilTest, MissingWritableFolderIsReportedOnce)
{
    // The folder does not exist, so opening fails. The capture starts before the first log call,
    // and two calls must leave one message.
    engine::FileUtils::getInstance().setWritablePath((dir.path() / "gone").string());
    engine::LogCapture capture;
    CLogUtil::GetInstance()->log("one");
    CLogUtil::GetInstance()->log("two");
    EXPECT_EQ(capture.count("<CLogUtil>cannot open gameLog.txt"), 1u);
}

} // namespace

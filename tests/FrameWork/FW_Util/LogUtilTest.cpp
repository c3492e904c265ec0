#include "FrameWork/FW_Util/LogUtil.h"

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

namespace {

std::string localStamp(int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local {};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
    return text;
}

class CLogUtilTest : public testing::Test {
protected:
    void SetUp() override { engine::FileUtils::getInstance().setWritablePath(dir.path().string()); }
    void TearDown() override { CLogUtil::purgeLogUtil(); }

    testsupport::TempDir dir;
};

TEST_F(CLogUtilTest, TwoLinesWithTheirTimestamps)
{
    engine::ManualClockScope clock(1'706'702'400'000); // 2024-01-31 12:00:00 UTC
    dir.write("gameLog.txt", "left from the last run\n");
    CLogUtil::GetInstance()->log("send msg %d len %s", 1201, "16");
    engine::Clock::advanceMs(61'000);
    CLogUtil::GetInstance()->log("recv");

    const std::string expected = localStamp(1'706'702'400) + "  send msg 1201 len 16\n" +
                                 localStamp(1'706'702'461) + "  recv\n";
    EXPECT_EQ(testsupport::readWholeFile(dir.file("gameLog.txt")), expected);
    EXPECT_TRUE(std::regex_match(expected, std::regex(R"((\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}  [^\n]+\n){2})")));
}

TEST_F(CLogUtilTest, TextLinesAreWrittenUnchanged)
{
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
    engine::FileUtils::getInstance().setWritablePath((dir.path() / "gone").string());
    engine::LogCapture capture;
    CLogUtil::GetInstance()->log("one");
    CLogUtil::GetInstance()->log("two");
    EXPECT_EQ(capture.count("<CLogUtil>cannot open gameLog.txt"), 1u);
}

} // namespace

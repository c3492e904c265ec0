/*
 * Feeds argument lists to parseCommandLine() together with a set of default options, and checks
 * the options and the error text that come back. An empty error means success, so tests of good
 * input assert that first and look at the options afterwards. The parser runs in-process, without
 * starting the client. Bad input is only required to give some message, not a particular wording.
 */
#include "platform/desktop/host/CommandLine.h"

#include <gtest/gtest.h>

using desktop::parseCommandLine;

namespace {
// Recognisable values for the two paths, different from those the tests pass, so it shows whether
// an option replaced the default or left it standing.
desktop::Options defaults()
{
    desktop::Options o;
    o.package = "pkg";
    o.storage = "store";
    return o;
}
} // namespace

TEST(CommandLine, EveryOptionIsRead)
{
    // A touch is written frame:x,y, so "1:10,20.5" is a touch in frame 1 at x 10 and y 20.5. It is
    // given twice to show that touches add up in the order given.
    const auto r = parseCommandLine({"--package", "game.zip", "--storage", "s", "--frames", "3", "--dt", "0.05",
                                     "--fast", "--headless", "--size", "960x540", "--screenshot", "out.png",
                                     "--screenshot-frame", "2", "--touch", "1:10,20.5", "--touch", "3:0,0"},
                                    defaults());
    ASSERT_EQ(r.error, "");
    const auto& o = r.options;
    EXPECT_EQ(o.package, "game.zip");
    EXPECT_EQ(o.storage, "s");
    EXPECT_EQ(o.frames, 3);
    ASSERT_TRUE(o.dt.has_value());
    EXPECT_DOUBLE_EQ(*o.dt, 0.05);
    EXPECT_TRUE(o.fast);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.width, 960);
    EXPECT_EQ(o.height, 540);
    EXPECT_EQ(o.screenshot, "out.png");
    EXPECT_EQ(o.screenshotFrames, std::vector<int>{2});
    ASSERT_EQ(o.touches.size(), 2u);
    EXPECT_EQ(o.touches[0].frame, 1);
    EXPECT_FLOAT_EQ(o.touches[0].x, 10);
    EXPECT_FLOAT_EQ(o.touches[0].y, 20.5f);
    EXPECT_EQ(o.touches[1].frame, 3);
}

TEST(CommandLine, AutoplayAndSeveralScreenshotFrames)
{
    const auto r = parseCommandLine(
        {"--autoplay", "--screenshot", "shot-{frame}.png", "--screenshot-frame", "5", "--screenshot-frame", "40"},
        defaults());
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.autoplay);
    // Repeated frames are collected in order; the {frame} in the file name is what lets one run
    // write several screenshots.
    EXPECT_EQ(r.options.screenshotFrames, (std::vector<int>{5, 40}));
    EXPECT_FALSE(parseCommandLine({}, defaults()).options.autoplay);
}

TEST(CommandLine, DefaultsStandWhenNothingIsGiven)
{
    const auto r = parseCommandLine({}, defaults());
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.package, "pkg");
    EXPECT_EQ(r.options.storage, "store");
    EXPECT_EQ(r.options.frames, 0);
    EXPECT_FALSE(r.options.dt.has_value());
    EXPECT_EQ(r.options.width, 1280);
    EXPECT_EQ(r.options.height, 720);
}

TEST(CommandLine, BadInputIsRefusedWithAMessage)
{
    // Besides missing and malformed values, some entries are refused for their combination: a
    // screenshot frame without a screenshot file, frame 3 in a run of 2 frames, and two frames
    // sharing the one name a.png. "3x" shows that trailing text is not ignored, and "0:1,2" that
    // touch frames start at 1.
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"},          {"--frames", "-1"},        {"--frames", "3x"},
        {"--dt", "0"},         {"--dt", "abc"},           {"--size", "1280"},
        {"--size", "0x720"},   {"--touch", "5"},          {"--touch", "0:1,2"},
        {"--touch", "2:1;2"},  {"--screenshot-frame", "2"}, {"--frames", "2", "--screenshot", "a.png",
                                                              "--screenshot-frame", "3"},
        {"--screenshot", "a.png", "--screenshot-frame", "1", "--screenshot-frame", "2"},
        {"--bogus"},
    };
    for (const auto& args : bad) {
        const auto r = parseCommandLine(args, defaults());
        // The message shows only the first argument, so entries that begin with the same option
        // look alike when one fails.
        EXPECT_FALSE(r.error.empty()) << args[0];
    }
}

TEST(CommandLine, UsageNamesEveryOption)
{
    const std::string usage = desktop::usageText();
    for (const char* option : {"--package", "--storage", "--frames", "--dt", "--fast", "--headless", "--size",
                               "--screenshot", "--screenshot-frame", "--touch", "--help"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

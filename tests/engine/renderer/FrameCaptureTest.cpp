/*
 * Checks that RGBA pixels and drawn frames end up in PNG files, and that frame listeners hear of
 * the frames drawn. The PNG tests hand writePNG bytes from memory and use no GL fixture; the
 * others draw real frames with stepFrame and talk to Director. A capture or listener is registered
 * before the steps it concerns, so the order of registration, colour changes and steps decides the
 * result.
 */
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/scene/LayerColor.h"
#include "support/GLTest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using engine::Director;
using engine::FrameCapture;

class FrameCaptureTest : public testsupport::GLTest {};

TEST(FrameCapturePNG, WritesRGBARowsThatReadBackUnchanged)
{
    testsupport::TempDir dir;
    std::vector<uint8_t> rgba;
    // Red follows x and green follows y, so pixel (4, 2) is 200, 200, 7, 215. Flipped rows,
    // swapped channels or a lost alpha would change the bytes read back.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            rgba.insert(rgba.end(), {uint8_t(x * 50), uint8_t(y * 100), 7, uint8_t(255 - x * 10)});
    const std::string path = dir.file("picture.png").string();
    ASSERT_TRUE(FrameCapture::writePNG(path, rgba, 5, 3));
    std::vector<uint8_t> read;
    int width = 0, height = 0;
    ASSERT_TRUE(testsupport::readPNG(path, read, width, height));
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(read, rgba);
}

TEST(FrameCapturePNG, FailuresAreReportedAndLeaveNoFile)
{
    testsupport::TempDir dir;
    engine::LogCapture capture;
    // One byte short: a 4 x 4 RGBA picture needs 64 bytes and this has 63.
    const std::vector<uint8_t> tooSmall(4 * 4 * 4 - 1);
    const std::string path = dir.file("small.png").string();
    EXPECT_FALSE(FrameCapture::writePNG(path, tooSmall, 4, 4));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(FrameCapture::writePNG(dir.file("no/such/folder.png").string(), std::vector<uint8_t>(64), 4, 4));
    EXPECT_EQ(capture.lines().size(), 2u);
}

TEST_F(FrameCaptureTest, DirectorWritesTheRequestedFrameOnly)
{
    testsupport::TempDir dir;
    auto* layer = engine::LayerColor::create({255, 0, 0, 255});
    scene()->addChild(layer);
    std::vector<unsigned> drawn;
    const int listener = Director::getInstance()->addFrameDrawnListener([&](unsigned n) { drawn.push_back(n); });
    const std::string path = dir.file("frame2.png").string();
    // Frames count from 1, so the file must appear during the second stepFrame below, when the
    // layer is blue.
    Director::getInstance()->captureFrameToFile(2, path);

    stepFrame();
    EXPECT_FALSE(std::filesystem::exists(path));
    layer->setColor({0, 0, 255});
    stepFrame();
    layer->setColor({0, 255, 0});
    stepFrame();
    Director::getInstance()->removeFrameDrawnListener(listener);
    stepFrame();
    EXPECT_EQ(drawn, (std::vector<unsigned>{1, 2, 3}));

    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(testsupport::readPNG(path, rgba, width, height));
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 150);
    // Red here would mean the capture came a frame too early, green a frame too late.
    EXPECT_TRUE(testsupport::rgbNear({rgba[0], rgba[1], rgba[2], rgba[3]}, {0, 0, 255, 255}));
}

// Listeners change the list while it is walked: a removed one is not called again (not even
// later in the same frame) and an added one hears from the next frame on.
TEST_F(FrameCaptureTest, FrameListenersMayRemoveThemselvesAndOthersAndAddMoreWhileCalled)
{
    Director* director = Director::getInstance();
    std::string calls;
    // The ids are captured by reference because they are known only after addFrameDrawnListener
    // returns; the callbacks read them later.
    int self = 0, later = 0;
    self = director->addFrameDrawnListener([&](unsigned) {
        calls += "self ";
        director->removeFrameDrawnListener(self);
        director->removeFrameDrawnListener(later);
        director->addFrameDrawnListener([&](unsigned) { calls += "added "; });
    });
    later = director->addFrameDrawnListener([&](unsigned) { calls += "later "; });
    const int kept = director->addFrameDrawnListener([&](unsigned) { calls += "kept "; });
    stepFrame();
    calls += "| ";
    stepFrame();
    calls += "| ";
    director->removeFrameDrawnListener(kept);
    stepFrame();
    EXPECT_EQ(calls, "self kept | kept added | added ");
}

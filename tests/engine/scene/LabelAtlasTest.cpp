/*
 * Writes a four-cell digit image to a temporary folder, lets the engine load it by name through
 * its search paths, and checks which cell LabelAtlas shows for a character. The fixture builds the
 * image before a test and drops the nodes, textures and file settings after it, so that nothing
 * cached leaks into the next one.
 */
#include "engine/base/Log.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/LabelAtlas.h"
#include "engine/scene/LayerColor.h"
#include "support/GLTest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

using engine::Color4B;
using engine::LabelAtlas;
using testsupport::rgbNear;

namespace {

using namespace testsupport::colors;

// Cells of 10 x 10 for '0' to '3': red, green, blue, white.
class LabelAtlasTest : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // Lies behind the label at z -1, so a gap in the text reads as black.
        scene()->addChild(engine::LayerColor::create(kBlack), -1);
        const Color4B cells[] = {kRed, kGreen, kBlue, kWhite};
        std::vector<uint8_t> pixels;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 40; ++x) {
                // Column 27 falls in cell 27 / 10 = 2, which is blue.
                const Color4B c = cells[x / 10];
                pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
            }
        ASSERT_TRUE(engine::FrameCapture::writePNG(dir.str() + "digits.png", pixels, 40, 10));
        engine::FileUtils::getInstance().setSearchPaths({dir.str()});
    }
    void TearDown() override
    {
        // Nodes go first and the pool is drained next, so their references are gone before the
        // texture cache is destroyed; the base class tears down last.
        scene()->removeAllChildren();
        engine::AutoreleasePool::getInstance().clear();
        engine::TextureCache::destroyInstance();
        engine::FileUtils::destroyInstance();
        GLTest::TearDown();
    }
    testsupport::TempDir dir;
};

} // namespace

TEST_F(LabelAtlasTest, EachCharacterShowsItsCellAndUnknownOnesLeaveAGap)
{
    LabelAtlas* label = LabelAtlas::create("02913", "digits.png", 10, 10, '0');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize(), engine::Size(50, 10));
    label->setAnchorPoint(engine::Vec2(0, 0));
    label->setPosition(50, 50);
    scene()->addChild(label);
    stepFrame();
    // '9' lies beyond the four cells, so it shows the black backdrop yet still takes its 10 units:
    // '1' follows at x = 70 and the width stays 50.
    const Color4B expected[] = {kRed, kBlue, kBlack, kGreen, kWhite};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(rgbNear(pixelAtDesign(55.5f + 10 * float(i), 55.5f), expected[i])) << i;

    label->setString("3");
    label->setOpacity(128);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(55.5f, 55.5f), {128, 128, 128, 255}, 3));
    // This spot showed the blue '2' before, so black proves the longer text's quads are gone.
    EXPECT_TRUE(rgbNear(pixelAtDesign(65.5f, 55.5f), kBlack));
}

TEST_F(LabelAtlasTest, AMissingMapOrAnEmptyCellGivesNoLabel)
{
    engine::LogCapture log;
    EXPECT_EQ(LabelAtlas::create("1", "none.png", 10, 10, '0'), nullptr);
    EXPECT_TRUE(log.contains("none.png"));
    // The map exists here, so the zero cell width alone makes create return null.
    EXPECT_EQ(LabelAtlas::create("1", "digits.png", 0, 10, '0'), nullptr);
}

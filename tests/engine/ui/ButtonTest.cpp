/*
 * Draws buttons and an image view into a real frame and checks them by reading pixels back, so a
 * state counts as right when its colour is on screen. Tests write one-colour PNGs, build a widget
 * from them, place it at (100, 75), feed touches through the fixture's input and sample the
 * result. Pictures come from files or from sprite frames registered beforehand. Engine singletons
 * are shared by the whole process, so the fixture destroys the caches it uses after a test.
 */
#include "engine/base/Log.h"
#include "engine/events/TouchInput.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "support/GLTest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Button;
using engine::Color4B;
using engine::TextureResType;
using engine::Vec2;
using testsupport::rgbNear;

namespace {

using namespace testsupport::colors;

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and
// touch input, and names such as n.png can be reused.
class ButtonTest : public testsupport::GLTest {
protected:
    void TearDown() override
    {
        // Nodes go first and the autorelease pool next, so that objects still holding textures or
        // frames let go before the caches are destroyed. The base class comes last because scene()
        // is used here.
        if (scene())
            scene()->removeAllChildren();
        engine::AutoreleasePool::getInstance().clear();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        engine::FileUtils::destroyInstance();
        GLTest::TearDown();
    }

    // A one-colour PNG in the test's folder.
    std::string picture(const std::string& name, int width, int height, Color4B color)
    {
        // Four bytes per pixel in RGBA order: a 40x30 picture takes 1200 pixels, or 4800 bytes.
        const std::vector<uint8_t> rgba = [&] {
            std::vector<uint8_t> pixels;
            for (int i = 0; i < width * height; ++i)
                pixels.insert(pixels.end(), {color.r, color.g, color.b, color.a});
            return pixels;
        }();
        const std::string path = dir.str() + name;
        // EXPECT rather than ASSERT, since ASSERT returns without a value and so does not compile
        // in a function that returns a string.
        EXPECT_TRUE(engine::FrameCapture::writePNG(path, rgba, width, height));
        return path;
    }

    Button* showButton(Button* button)
    {
        // A failed create passes through as null, leaving the caller's ASSERT_NE to stop the test.
        if (!button)
            return nullptr;
        // A 40x30 button centred here covers x from 80 to 120 and y from 60 to 90; the sample
        // points in the tests depend on this.
        button->setPosition(100, 75);
        scene()->addChild(button);
        stepFrame();
        return button;
    }

    Color4B centre()
    {
        // A state change shows only once a frame is drawn. Tests that call pixelAtDesign directly
        // read the frame drawn by the last step.
        stepFrame();
        return pixelAtDesign(100, 75);
    }

    testsupport::TempDir dir;
    engine::TouchInput input;
};

} // namespace

TEST_F(ButtonTest, ShowsThePictureOfItsState)
{
    Button* button = showButton(Button::create(picture("n.png", 40, 30, kRed), picture("p.png", 40, 30, kGreen),
                                               picture("d.png", 40, 30, kBlue)));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getContentSize(), engine::Size(40, 30));
    EXPECT_TRUE(rgbNear(centre(), kRed));
    EXPECT_TRUE(rgbNear(pixelAtDesign(81, 61), kRed)) << "the picture fills the button";
    EXPECT_TRUE(rgbNear(pixelAtDesign(79, 75), kBlack)) << "and nothing beside it";

    input.began(1, Vec2(100, 75));
    EXPECT_TRUE(rgbNear(centre(), kGreen)) << "pressed";
    // (10, 10) lies outside the button's area, so the normal picture returns while the touch is
    // still down.
    input.moved(1, Vec2(10, 10));
    EXPECT_TRUE(rgbNear(centre(), kRed)) << "the touch left the button";
    input.ended(1, Vec2(10, 10));

    button->setEnabled(false);
    EXPECT_TRUE(rgbNear(centre(), kBlue)) << "disabled";
    input.began(1, Vec2(100, 75));
    EXPECT_TRUE(rgbNear(centre(), kBlue)) << "a disabled button is not pressed";
    input.ended(1, Vec2(100, 75));
    button->setEnabled(true);
    EXPECT_TRUE(rgbNear(centre(), kRed));
    // The button stays enabled here, so brightness alone is enough to select the disabled picture.
    button->setBright(false);
    EXPECT_TRUE(rgbNear(centre(), kBlue)) << "not bright";
}

TEST_F(ButtonTest, StatesWithoutAPictureShowTheNormalOne)
{
    Button* button = showButton(Button::create(picture("n.png", 40, 30, kRed)));
    ASSERT_NE(button, nullptr);
    input.began(1, Vec2(100, 75));
    EXPECT_TRUE(rgbNear(centre(), kRed));
    input.ended(1, Vec2(100, 75));
    button->setEnabled(false);
    EXPECT_TRUE(rgbNear(centre(), kRed));
    // The button is still disabled at this point, so the new picture must appear without another
    // state change.
    ASSERT_TRUE(button->loadTextureDisabled(picture("d.png", 40, 30, kBlue)));
    EXPECT_TRUE(rgbNear(centre(), kBlue)) << "a picture loaded later shows at once";
}

TEST_F(ButtonTest, PicturesMayComeFromSpriteFrames)
{
    const std::string sheet = dir.str() + "sheet.png";
    std::vector<uint8_t> rgba;
    // Row by row, columns 0 to 39 are red and 40 to 79 green, giving two 40x30 frames side by
    // side.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
            rgba.insert(rgba.end(), {uint8_t(x < 40 ? 255 : 0), uint8_t(x < 40 ? 0 : 255), 0, 255});
    ASSERT_TRUE(engine::FrameCapture::writePNG(sheet, rgba, 80, 30));
    engine::Texture2D* texture = engine::TextureCache::getInstance().addImage(sheet);
    ASSERT_NE(texture, nullptr);
    auto& frames = engine::SpriteFrameCache::getInstance();
    frames.addSpriteFrame(engine::SpriteFrame::createWithTexture(texture, engine::Rect(0, 0, 40, 30)), "btn_n.png");
    frames.addSpriteFrame(engine::SpriteFrame::createWithTexture(texture, engine::Rect(40, 0, 40, 30)), "btn_p.png");

    Button* button = showButton(Button::create("btn_n.png", "btn_p.png", "", TextureResType::PLIST));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getContentSize(), engine::Size(40, 30));
    EXPECT_TRUE(rgbNear(centre(), kRed));
    input.began(1, Vec2(100, 75));
    EXPECT_TRUE(rgbNear(centre(), kGreen));
    // One unit in from the left edge is sheet column 40 + 1 = 41, which is green; a region
    // starting at 0 would give column 1, which is red.
    EXPECT_TRUE(rgbNear(pixelAtDesign(81, 75), kGreen)) << "the pressed frame's own region, not its neighbour's";
    input.ended(1, Vec2(100, 75));
}

TEST_F(ButtonTest, PicturesThatCannotBeLoadedAreReportedAndChangeNothing)
{
    {
        // The inner scope ends this capture before the next one starts, keeping the two line
        // counts separate.
        engine::LogCapture log;
        EXPECT_EQ(Button::create(dir.str() + "missing.png"), nullptr);
        EXPECT_EQ(log.lines().size(), 1u);
    }
    Button* button = showButton(Button::create(picture("n.png", 40, 30, kRed), picture("p.png", 40, 30, kGreen)));
    ASSERT_NE(button, nullptr);
    // Starts after the button is built, so the count covers just the two failed loads below, one
    // line each.
    engine::LogCapture log;
    EXPECT_FALSE(button->loadTexturePressed(dir.str() + "missing.png"));
    EXPECT_FALSE(button->loadTextureNormal("no_such_frame.png", TextureResType::PLIST));
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(button->getContentSize(), engine::Size(40, 30));
    // The pressed picture must still be p.png, as the failed load may not clear or replace it.
    input.began(1, Vec2(100, 75));
    EXPECT_TRUE(rgbNear(centre(), kGreen));
    input.ended(1, Vec2(100, 75));
}

TEST_F(ButtonTest, TheStatePicturesTakeShaderPrograms)
{
    Button* button = showButton(Button::create(picture("n.png", 40, 30, kRed), picture("p.png", 40, 30, kGreen),
                                               picture("d.png", 40, 30, kBlue)));
    ASSERT_NE(button, nullptr);
    // What recolouring relies on: the three pictures are the children of the virtual renderer.
    const auto& pictures = button->getVirtualRenderer()->getChildren();
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(pictures[0], button->getRendererNormal());
    EXPECT_EQ(pictures[1], button->getRendererClicked());
    EXPECT_EQ(pictures[2], button->getRendererDisabled());
    engine::GLProgram* grey =
        engine::GLProgramCache::getInstance()->getGLProgram(engine::GLProgram::SHADER_POSITION_TEXTURE_GREY);
    ASSERT_NE(grey, nullptr);
    // The program is set on every state's picture, so the grey survives the switch from normal to
    // pressed.
    for (engine::Node* picture : pictures)
        picture->setGLProgram(grey);
    // Luminance 0.299 of red, 0.587 of green.
    EXPECT_TRUE(rgbNear(centre(), Color4B{76, 76, 76, 255}));
    input.began(1, Vec2(100, 75));
    // 0.587 * 255 = 149.7, rounded to 150; the red before it gives 0.299 * 255 = 76.2, so 76.
    EXPECT_TRUE(rgbNear(centre(), Color4B{150, 150, 150, 255}));
    input.ended(1, Vec2(100, 75));
}

TEST_F(ButtonTest, AnImageViewShowsItsPictureAtItsSize)
{
    engine::ImageView* view = engine::ImageView::create(picture("i.png", 20, 10, kBlue));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getContentSize(), engine::Size(20, 10));
    EXPECT_FALSE(view->isTouchEnabled());
    view->setPosition(100, 75);
    scene()->addChild(view);
    EXPECT_TRUE(rgbNear(centre(), kBlue));
    // At 20x10 the view covers x from 90 to 110 and y from 70 to 80, so this point is just inside
    // a corner and x = 89 just outside.
    EXPECT_TRUE(rgbNear(pixelAtDesign(91, 71), kBlue));
    EXPECT_TRUE(rgbNear(pixelAtDesign(89, 75), kBlack));
    EXPECT_EQ(view->getVirtualRenderer()->getParent(), view);
}

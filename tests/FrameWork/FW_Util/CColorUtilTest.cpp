/*
 * Checks the colour effects that work by swapping the shader program of nodes: grey, flat colour,
 * hue shift, custom program and glow. Tests look at two things, which program each node of a small
 * tree holds and which colour a pixel has after a frame is drawn. Cached programs are shared, so
 * comparing pointers tells which effect is on. The effects differ in how far they reach, from the
 * node alone through its direct children to the whole tree, and in the program that removal puts
 * back.
 */
#include "DisplayFixture.h"

#include "FrameWork/FW_Util/CColorUtil.h"
#include "FrameWork/FW_Util/CGlowUtil.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Shaders.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Label.h"
#include "engine/scene/LabelAtlas.h"
#include "engine/ui/Button.h"

#include <gtest/gtest.h>

using engine::Color4B;
using engine::GLProgram;
using engine::Node;
using engine::Sprite;
using testsupport::rgbNear;

namespace {

// Looks the program up by name in the shared cache; the tests compare the pointer with the one a
// node holds.
GLProgram* cached(const char* name) { return engine::GLProgramCache::getInstance()->getGLProgram(name); }

class CColorUtilTest : public DisplayFixture {
protected:
    // The black backdrop adds nothing to a blended pixel, so a half transparent colour reads as
    // half its value.
    void SetUp() override
    {
        DisplayFixture::SetUp();
        addBackdrop({0, 0, 0, 255});
    }
    // A button with its three pictures and a sprite child of its own.
    engine::Button* makeButton()
    {
        // Each state has a colour of its own; the normal picture is red, which the grey test
        // relies on.
        engine::Button* button = engine::Button::create(writePicture("n.png", {255, 0, 0, 255}),
                                                        writePicture("p.png", {0, 255, 0, 255}),
                                                        writePicture("d.png", {0, 0, 255, 255}));
        button->addChild(Sprite::create());
        return button;
    }
    // The half unit aims at the middle of a pixel. The point lies within the sprites that the
    // tests place at (100, 75).
    Color4B centre() const { return pixelAtDesign(100.5f, 75.5f); }
};

TEST_F(CColorUtilTest, GreyDrawsTheLuminanceAndRemovingItTheColourAgain)
{
    Sprite* sprite = addSolidSprite({255, 0, 0, 255}, 100, 75);
    CColorUtil::addGrayToNode(sprite);
    stepFrame();
    // Pure red has the luminance 0.299 x 255, about 76, in all three channels.
    EXPECT_TRUE(rgbNear(centre(), {76, 76, 76, 255}));
    CColorUtil::removeGrayFromNode(sprite);
    stepFrame();
    EXPECT_TRUE(rgbNear(centre(), {255, 0, 0, 255}));
    // Removal sets this standard program by name.
    EXPECT_EQ(sprite->getGLProgram(), cached(GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MV));
}

TEST_F(CColorUtilTest, GreyReachesChildrenButNotLabelsAndOfAButtonOnlyItsPictures)
{
    Node* root = Node::create();
    Sprite* child = Sprite::create();
    Sprite* grandchild = Sprite::create();
    engine::Label* label = engine::Label::createWithSystemFont("A", "", 12);
    // A plain sprite below the label shows that the walk stops there: it would turn grey if only
    // the label itself were skipped.
    Sprite* underLabel = Sprite::create();
    engine::LabelAtlas* digits =
        engine::LabelAtlas::create("01", writePicture("digits.png", {255, 255, 255, 255}, 40, 10), 10, 10, '0');
    ASSERT_NE(digits, nullptr);
    engine::Button* button = makeButton();
    root->addChild(child);
    child->addChild(grandchild);
    root->addChild(label);
    label->addChild(underLabel);
    root->addChild(digits);
    root->addChild(button);
    // Taken before the call, because labels and the button's child have to keep exactly the
    // program they had.
    GLProgram* labelProgram = label->getGLProgram();
    GLProgram* digitsProgram = digits->getGLProgram();
    GLProgram* buttonChildProgram = button->getChildren().back()->getGLProgram();

    CColorUtil::addGrayToNode(root);
    GLProgram* grey = cached(GLProgram::SHADER_POSITION_TEXTURE_GREY);
    EXPECT_EQ(root->getGLProgram(), grey);
    EXPECT_EQ(child->getGLProgram(), grey);
    EXPECT_EQ(grandchild->getGLProgram(), grey);
    EXPECT_EQ(label->getGLProgram(), labelProgram);
    EXPECT_NE(underLabel->getGLProgram(), grey);
    EXPECT_EQ(digits->getGLProgram(), digitsProgram);
    // A button is treated as a unit: its three state pictures turn grey, while the button node and
    // the sprite added to it do not.
    for (Sprite* picture : {button->getRendererNormal(), button->getRendererClicked(), button->getRendererDisabled()})
        EXPECT_EQ(picture->getGLProgram(), grey);
    EXPECT_NE(button->getGLProgram(), grey);
    EXPECT_EQ(button->getChildren().back()->getGLProgram(), buttonChildProgram);

    CColorUtil::removeGrayFromUI(button);
    // Taking grey off through the button reaches its pictures as well, although it was put on
    // through the root.
    EXPECT_EQ(button->getRendererNormal()->getGLProgram(), cached(GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MV));
}

TEST_F(CColorUtilTest, AGreyedButtonDrawsGrey)
{
    engine::Button* button = makeButton();
    button->setPosition(100, 75);
    scene()->addChild(button);
    // The node test checks the pointers only; here the result is drawn. The normal picture is red,
    // so the expected grey is the same 76.
    CColorUtil::addGrayToUI(button);
    stepFrame();
    EXPECT_TRUE(rgbNear(centre(), {76, 76, 76, 255}));
}

TEST_F(CColorUtilTest, FlatColourWritesTheChannelsAsIntegers)
{
    // The channel numbers must stand in the shader text as they are, not divided by 255. Alpha
    // stays a variable there, as it comes from the picture.
    EXPECT_NE(CColorUtil::colorFragmentSource({255, 0, 0}).find("gl_FragColor = vec4(255, 0, 0, alpha);"),
              std::string::npos);
    EXPECT_NE(CColorUtil::colorFragmentSource({7, 128, 0}).find("gl_FragColor = vec4(7, 128, 0, alpha);"),
              std::string::npos);
}

TEST_F(CColorUtilTest, FlatColourDrawsTheColourWithThePicturesAlphaOnEveryNodeWithAProgramOfItsOwn)
{
    Sprite* sprite = addSolidSprite({40, 80, 120, 255}, 100, 75);
    Sprite* child = Sprite::createWithTexture(testsupport::makeSolidTexture(10, 10, {255, 255, 255, 128}));
    // The position counts from the parent's lower left corner. The parent is 20 x 20 around (100,
    // 75), so that corner is at (90, 65) and the child's centre at (70, 75).
    child->setPosition(-20, 10);
    sprite->addChild(child);
    CColorUtil::addColorToNode(sprite, {255, 0, 0});
    // Parent and child use the same colour but must not share one program object.
    EXPECT_NE(sprite->getGLProgram(), child->getGLProgram());
    EXPECT_NE(child->getGLProgram(), nullptr);
    stepFrame();
    EXPECT_TRUE(rgbNear(centre(), {255, 0, 0, 255}));
    // The child lies at (65, 70)..(75, 80) in the scene, half transparent over black.
    EXPECT_TRUE(rgbNear(pixelAtDesign(70.5f, 75.5f), {128, 0, 0, 255}, 3));

    CColorUtil::removeColorFromNode(sprite);
    stepFrame();
    EXPECT_TRUE(rgbNear(centre(), {40, 80, 120, 255}));
}

TEST_F(CColorUtilTest, FlatColourOnAWidgetGoesToItsDrawingNode)
{
    engine::Button* button = makeButton();
    GLProgram* before = button->getGLProgram();
    CColorUtil::addColorToUI(button, {0, 255, 0});
    // The button node itself keeps its program. The colour goes to the node given by
    // getVirtualRenderer, and the normal picture has lost its standard program too.
    EXPECT_EQ(button->getGLProgram(), before);
    EXPECT_NE(button->getVirtualRenderer()->getGLProgram(), before);
    EXPECT_NE(button->getRendererNormal()->getGLProgram(), cached(GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MV));
    CColorUtil::removeColorFromUI(button);
    EXPECT_EQ(button->getRendererNormal()->getGLProgram(), cached(GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MV));
}

TEST_F(CColorUtilTest, HueShiftTurnsRedGreenOnTheNodeAndItsDirectChildrenOnly)
{
    Sprite* sprite = addSolidSprite({255, 0, 0, 255}, 100, 75);
    Sprite* child = Sprite::create();
    Sprite* grandchild = Sprite::create();
    sprite->addChild(child);
    child->addChild(grandchild);
    // The grandchild is beyond the reach of the effect, so its program serves as the untouched one
    // to compare with.
    GLProgram* plain = grandchild->getGLProgram();

    CColorUtil::addHSLToNode(sprite, 120, 0, 0);
    ASSERT_NE(sprite->getGLProgram(), plain);
    EXPECT_EQ(child->getGLProgram(), sprite->getGLProgram());
    EXPECT_EQ(grandchild->getGLProgram(), plain);
    stepFrame();
    // Red is at hue 0 and green at 120 degrees, so a shift by 120 turns one into the other. The
    // tolerance of 3 allows for rounding in the conversion there and back.
    EXPECT_TRUE(rgbNear(centre(), {0, 255, 0, 255}, 3));

    CColorUtil::removeHSLToNode(sprite);
    // Removal leaves a different standard program from the one that removing grey or flat colour
    // sets: this name has no NO_MV at its end.
    for (Node* node : {static_cast<Node*>(sprite), static_cast<Node*>(child), static_cast<Node*>(grandchild)})
        EXPECT_EQ(node->getGLProgram(), cached(GLProgram::SHADER_POSITION_TEXTURE_COLOR));
    stepFrame();
    EXPECT_TRUE(rgbNear(centre(), {255, 0, 0, 255}));
}

TEST_F(CColorUtilTest, LightnessAndSaturationComeFromTheTemplate)
{
    Sprite* sprite = addSolidSprite({255, 0, 0, 255}, 100, 75);
    // Red has saturation 1 and lightness 0.5. Saturation -1 leaves only the lightness, a grey of
    // 128; lightness +0.5 brings it to 1, which is white whatever the hue.
    CColorUtil::addHSLToNode(sprite, 0, -1, 0);
    stepFrame();
    EXPECT_TRUE(rgbNear(centre(), {128, 128, 128, 255}, 3));
    CColorUtil::addHSLToNode(sprite, 0, 0, 0.5f);
    stepFrame();
    EXPECT_TRUE(rgbNear(centre(), {255, 255, 255, 255}, 3));
}

TEST_F(CColorUtilTest, TheTemplateTakesExactlyThreeFloatPlaceholders)
{
    struct Case {
        const char* format;
        const char* filled;  // null: refused
    };
    // The values filled in are 1.5, -0.25 and 0. Width and precision are up to the template, and
    // %% is a literal percent sign that does not count. Refused are too few or too many
    // placeholders, any that does not take a float, and a lone % at the end, since printf-style
    // formatting with mismatched arguments is undefined.
    const Case cases[] = {
        {"%f %f %f", "1.500000 -0.250000 0.000000"},
        {"h=%.1f s=%.2f l=%e", "h=1.5 s=-0.25 l=0.000000e+00"},
        {"100%% %f%f%f", "100% 1.500000-0.2500000.000000"},
        {"%f %f", nullptr},
        {"%f %f %f %f", nullptr},
        {"%f %d %f", nullptr},
        {"%f %s %f", nullptr},
        {"%f %n %f", nullptr},
        {"%f %f %f%", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // A capture for each case, so that a message logged for one cannot satisfy the check of
        // another.
        engine::LogCapture log;
        const std::string filled = CColorUtil::fillHSLTemplate(c.format, 1.5f, -0.25f, 0);
        if (c.filled) {
            EXPECT_EQ(filled, c.filled);
        } else {
            EXPECT_EQ(filled, "");
            EXPECT_TRUE(log.contains("placeholder"));
        }
    }
}

TEST_F(CColorUtilTest, AMissingOrBrokenHueTemplateIsLoggedAndLeavesTheProgram)
{
    Sprite* sprite = addSolidSprite({255, 0, 0, 255}, 100, 75);
    GLProgram* before = sprite->getGLProgram();
    // Only the test's own folder is searched now, and it holds no template yet, so the lookup
    // fails.
    engine::FileUtils::getInstance().setSearchPaths({dir.str()});
    {
        engine::LogCapture log;
        CColorUtil::addHSLToNode(sprite, 120, 0, 0);
        EXPECT_TRUE(log.contains("assets/shaders/rgb2hsl.fsh"));
        EXPECT_EQ(sprite->getGLProgram(), before);
    }
    // Three placeholders get this text past the template check, so the error comes from the
    // compiler: the statement lacks its semicolon.
    dir.write("assets/shaders/rgb2hsl.fsh", "void main() { gl_FragColor = vec4(%f, %f, %f) }");
    // Drops cached lookups, so that the next call finds the file just written and not the earlier
    // result.
    engine::FileUtils::getInstance().purgeCachedEntries();
    {
        engine::LogCapture log;
        CColorUtil::addHSLToNode(sprite, 120, 0, 0);
        EXPECT_TRUE(log.contains("cannot compile the fragment shader"));
        EXPECT_EQ(sprite->getGLProgram(), before);
    }
    // Compiles, but reads a varying the vertex shader does not write: the link fails.
    dir.write("assets/shaders/rgb2hsl.fsh",
              "varying vec3 v_missing;\nvoid main() { gl_FragColor = vec4(v_missing * vec3(%f, %f, %f), 1.0); }");
    engine::FileUtils::getInstance().purgeCachedEntries();
    {
        engine::LogCapture log;
        CColorUtil::addHSLToNode(sprite, 120, 0, 0);
        EXPECT_TRUE(log.contains("cannot link"));
        EXPECT_EQ(sprite->getGLProgram(), before);
    }
    // After a missing file, a failed compile and a failed link the sprite must still draw with the
    // program it had.
    stepFrame();
    EXPECT_TRUE(rgbNear(centre(), {255, 0, 0, 255}));
}

TEST_F(CColorUtilTest, ACustomProgramGoesOnTheNodeAlone)
{
    Sprite* sprite = addSolidSprite({255, 0, 0, 255}, 100, 75);
    Sprite* child = Sprite::create();
    sprite->addChild(child);
    // Built from the engine's own sources but not taken from the cache, so the pointer belongs to
    // this test alone and the child cannot hold it by chance.
    GLProgram* program = GLProgram::createWithByteArrays(engine::shaders::positionTextureColorVert,
                                                         engine::shaders::positionTextureGreyFrag);
    CColorUtil::addShaderToNode(sprite, program);
    EXPECT_EQ(sprite->getGLProgram(), program);
    EXPECT_NE(child->getGLProgram(), program);
}

// There is nothing to compare: the test passes when each call returns without a crash. The custom
// program call gets a null program as well.
TEST_F(CColorUtilTest, EveryOperationIgnoresANullNode)
{
    CColorUtil::addGrayToNode(nullptr);
    CColorUtil::removeGrayFromNode(nullptr);
    CColorUtil::addGrayToUI(nullptr);
    CColorUtil::removeGrayFromUI(nullptr);
    CColorUtil::addColorToNode(nullptr, {1, 2, 3});
    CColorUtil::removeColorFromNode(nullptr);
    CColorUtil::addColorToUI(nullptr, {1, 2, 3});
    CColorUtil::removeColorFromUI(nullptr);
    CColorUtil::addHSLToNode(nullptr, 1, 2, 3);
    CColorUtil::removeHSLToNode(nullptr);
    CColorUtil::addShaderToNode(nullptr, nullptr);
    CGlowUtil::addGlowToNode(nullptr, {1, 2, 3});
    CGlowUtil::removeGlowFromNode(nullptr);
}

TEST_F(CColorUtilTest, GlowDrawsTheEdgeInTheGlowColourOverTheWholeTree)
{
    // Opaque in the middle, a third opaque around it: the distance field of a glyph.
    Sprite* sprite = Sprite::createWithTexture(testsupport::makeTexture(30, 30, [](int x, int y) {
        // The solid square covers texels 10 to 19 in both directions; around it alpha is 77 / 255,
        // about 0.3.
        const bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
        return inside ? Color4B{255, 255, 255, 255} : Color4B{255, 255, 255, 77};
    }));
    sprite->setPosition(100, 75);
    Sprite* child = Sprite::create();
    sprite->addChild(child);
    scene()->addChild(sprite);

    CGlowUtil::addGlowToNode(sprite, {0, 255, 0});
    GLProgram* glow = cached(GLProgram::SHADER_DISTANCE_FIELD_GLOW);
    EXPECT_EQ(sprite->getGLProgram(), glow);
    EXPECT_EQ(child->getGLProgram(), glow);
    stepFrame();
    EXPECT_TRUE(rgbNear(centre(), {255, 255, 255, 255}));
    // The sprite is 30 wide around x = 100 and starts at 85, so this point is in the fourth texel,
    // within the faint ring. Green has only a lower bound, as its strength depends on how the
    // shader fades the edge.
    const Color4B edge = pixelAtDesign(88.5f, 75.5f);
    EXPECT_GT(edge.g, 40);
    EXPECT_LT(edge.r, 5);
    EXPECT_LT(edge.b, 5);

    // Removal covers the tree as the effect did: the child gets the standard program back too.
    CGlowUtil::removeGlowFromNode(sprite);
    EXPECT_EQ(sprite->getGLProgram(), cached(GLProgram::SHADER_POSITION_TEXTURE_COLOR));
    EXPECT_EQ(child->getGLProgram(), cached(GLProgram::SHADER_POSITION_TEXTURE_COLOR));
}

} // namespace

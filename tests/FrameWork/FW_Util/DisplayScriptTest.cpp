/*
 * Runs script snippets against the display classes and checks the drawn pixels, the returned
 * values and the recorded touches. Script globals such as s, b and m carry objects from one run
 * call to the next, while locals end with their snippet. Changes become visible at the next
 * stepFrame, so one stands between a script change and the pixel read that checks it.
 */
#include "DisplayFixture.h"

#include <gtest/gtest.h>

using engine::Vec2;
using testsupport::rgbNear;

namespace {

class DisplayScriptTest : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        addBackdrop({0, 0, 0, 255});
        writePicture("red.png", {255, 0, 0, 255});
        // The scripts add their nodes to this global, so it is set after the base SetUp has made a
        // running scene.
        run("scene = engine.Director:getInstance():getRunningScene()");
    }
    // Lies inside a 16 x 16 picture placed at (100, 75), which covers 92 to 108 by 67 to 83. The
    // half units aim at the middle of a pixel.
    engine::Color4B centre() const { return pixelAtDesign(100.5f, 75.5f); }
};

TEST_F(DisplayScriptTest, TheModulesClassesAnswerTheirOwnAndTheirBaseClassesMethods)
{
    // The name in the failure message tells which class was not registered as a table.
    for (const char* name : {"CFullScreenClickMask", "CUtilDelegate", "CLuaErrorUtil", "ArrayDelegate", "Shaker",
                             "CGuildMask", "CGlowUtil", "CSimpleLight", "ShaderNode", "CColorUtil"})
        EXPECT_EQ(run(std::string("return type(") + name + ") == 'table'"), 1) << name;
    EXPECT_EQ(run("local m = CFullScreenClickMask:create() m:setPosition(3, 4) m:setPositionZ(2) "
                  "return m:getPosition().x == 3 and m:getAnchorPoint().x == 0"),
              1);
    // new leaves the mask uninitialised, so init has to follow; create, as used for Shaker below,
    // does both steps in one.
    EXPECT_EQ(run("local m = CGuildMask:new() return m:init() and m:getChildrenCount() == 2"), 1);
    EXPECT_EQ(run("return Shaker:new():initWithDuration(1, 2, 3) and Shaker:create(1, 2):getDuration() == 1"), 1);
}

TEST_F(DisplayScriptTest, RecolouringFromAScript)
{
    // Each effect is removed before the next is added, so each starts from plain red. Grey turns
    // red 255 into 76, about 30 percent; a hue shift of 240 degrees turns red into blue; the glow
    // makes the centre white although its colour is green.
    run("s = engine.Sprite:create('red.png') s:setPosition(100, 75) scene:addChild(s) CColorUtil:addGrayToNode(s)");
    stepFrame();
    EXPECT_TRUE(rgbNear(centre(), {76, 76, 76, 255}));
    run("CColorUtil:removeGrayFromNode(s) CColorUtil:addColorToNode(s, {r = 0, g = 0, b = 255})");
    stepFrame();
    EXPECT_TRUE(rgbNear(centre(), {0, 0, 255, 255}));
    run("CColorUtil:removeColorFromNode(s) CColorUtil:addHSLToNode(s, 240, 0, 0)");
    stepFrame();
    EXPECT_TRUE(rgbNear(centre(), {0, 0, 255, 255}, 3));
    run("CColorUtil:removeHSLToNode(s) CGlowUtil:addGlowToNode(s, {r = 0, g = 255, b = 0})");
    stepFrame();
    EXPECT_TRUE(rgbNear(centre(), {255, 255, 255, 255}));
    run("CGlowUtil:removeGlowFromNode(s)");
    stepFrame();
    EXPECT_TRUE(rgbNear(centre(), {255, 0, 0, 255}));

    // With no uniform set, this program leaves the picture red.
    EXPECT_EQ(run("local p = engine.GLProgram:createWithFragmentFile('assets/shaders/pulse.fsh') "
                  "CColorUtil:addShaderToNode(s, p) return p ~= nil"),
              1);
    stepFrame();
    EXPECT_TRUE(rgbNear(centre(), {255, 0, 0, 255}));
    EXPECT_EQ(run("return engine.GLProgram:createWithFragmentFile('assets/shaders/none.fsh') == nil"), 1);

    // A nil node is accepted and does nothing, but a colour that is not a table raises a script
    // error. pcall catches it, and the global err carries its text out to the test.
    EXPECT_EQ(run("CColorUtil:addGrayToNode(nil) return 1"), 1);
    run("local ok, e = pcall(function() CColorUtil:addColorToNode(s, 'red') end) err = e");
    EXPECT_NE(global("err").find("invalid arguments in function 'lua_util_CColorUtil_addColorToNode'"),
              std::string::npos);
}

TEST_F(DisplayScriptTest, AGreyedButtonFromAScript)
{
    run("b = engine.Button:create('red.png') b:setPosition(100, 75) scene:addChild(b) "
        "CColorUtil:addGrayToUI(b) b:setEnabled(false)");
    stepFrame();
    EXPECT_TRUE(rgbNear(centre(), {76, 76, 76, 255}));
    // Greying and enabling are separate switches, so both are put back.
    run("CColorUtil:removeGrayFromUI(b) b:setEnabled(true)");
    stepFrame();
    EXPECT_TRUE(rgbNear(centre(), {255, 0, 0, 255}));
}

TEST_F(DisplayScriptTest, AGuideMaskFromAScript)
{
    run("m = CGuildMask:new() m:init() scene:addChild(m) "
        "m:setRectMask(40, 30, {x = 20, y = 20}) m:setTouchenabled(true)");
    const int handler = recordingHandler("began");
    // The script side takes the handler as a plain number, so it is written into the snippet as
    // digits.
    run("m:RegistScripttouchBegan('tip', " + std::to_string(handler) + ")");
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(30.5f, 30.5f), {0, 0, 0, 255}));
    tap(Vec2(30, 40));
    // The mask hands on y counted from the top: 150 - 40 = 110. The click mask in the last test
    // reports design units instead.
    EXPECT_EQ(calls(), (std::vector<std::string>{"began 30 110"}));
    // One more frame is stepped to show that drawing goes on after the mask is gone.
    run("m:destory() m = nil");
    stepFrame();
}

TEST_F(DisplayScriptTest, ShakerLightAndShaderSpriteFromAScript)
{
    run("n = engine.Node:create() n:setPosition(100, 100) scene:addChild(n) n:runAction(Shaker:create(0.2, 10))");
    // Eight frames of 1/30 s make about 0.27 s, longer than the shake of 0.2 s, so the node must
    // be back exactly where it started.
    for (int i = 0; i < 8; ++i)
        stepFrame(1.0f / 30);
    EXPECT_EQ(run("local p = n:getPosition() return p.x == 100 and p.y == 100"), 1);

    run("sn = ShaderNode:shaderNodeWithVertex('assets/shaders/pulse.fsh', 'red.png') sn:setPosition(100, 75) "
        "scene:addChild(sn) sn:setUniformFloat('u_strength', 1) sn:setUniformFloat('u_time', 0.25) "
        "sn:setUniformVec4('u_tint', {x = 0, y = 1, z = 0, w = 1})");
    stepFrame();
    EXPECT_TRUE(rgbNear(centre(), {0, 255, 0, 255}, 3));
    EXPECT_EQ(run("return ShaderNode:shaderNodeWithVertex('assets/shaders/pulse.fsh', 'none.png') == nil"), 1);

    // The picture covers 0 to 16 both ways and the radius of 50 around (8, 8) takes it in whole. A
    // bright ratio of 1 keeps its red at 255.
    EXPECT_EQ(run("local l = CSimpleLight:create('red.png', 'assets/shaders/light.fsh', 0, 0) "
                  "l:setRadius(50) l:setLightPos(8, 8) l:setTexSize(960, 640) "
                  "l:setBrightRatio(1, 1, 1, 1) l:setDarkRatio(0, 0, 0, 1) scene:addChild(l) return 1"),
              1);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(8.5f, 8.5f), {255, 0, 0, 255}, 3));
    EXPECT_EQ(run("return CSimpleLight:create('none.png', 'assets/shaders/light.fsh', 0, 0) == nil"), 1);
}

TEST_F(DisplayScriptTest, AClickMaskFromAScript)
{
    const int handler = recordingHandler("click");
    run("c = CFullScreenClickMask:create() scene:addChild(c) c:setClickFun(" + std::to_string(handler) +
        ") c:setBgBlack() c:setOpacity(255)");
    // The tap comes without a frame in between, so the mask must take touches as soon as it is on
    // the scene.
    tap(Vec2(10, 10));
    EXPECT_EQ(calls(), (std::vector<std::string>{"click 10 10"}));
}

} // namespace

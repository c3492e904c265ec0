/*
 * Draws a white picture through a custom fragment shader and judges the result by one pixel near
 * its middle. The tests share a path: the fixture writes the picture, show() builds the node and
 * puts it in the scene, uniforms are set by name, a frame is stepped and the pixel is read back.
 * Uniform changes show only in the next frame, so a stepFrame() comes between a change and its
 * check. The failure cases differ: a bad shader still gives a drawable node, a bad picture gives
 * none.
 */
#include "DisplayFixture.h"

#include "FrameWork/FW_Util/ShaderNode.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLProgramCache.h"

#include <gtest/gtest.h>

using engine::GLProgram;
using engine::Vec2;
using engine::Vec4;
using testsupport::rgbNear;

namespace {

constexpr const char* kPulseShader = "assets/shaders/pulse.fsh";

class ShaderNodeTest : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        // An opaque black backdrop makes a node that drew nothing read as black, which cannot pass
        // for the white picture.
        addBackdrop({0, 0, 0, 255});
        writePicture("white.png", {255, 255, 255, 255});
    }
    ShaderNode* show(const char* shader)
    {
        ShaderNode* node = ShaderNode::shaderNodeWithVertex(shader, "white.png");
        // A null node is handed back without touching the scene, so callers must check it before
        // using it.
        if (node) {
            node->setPosition(100, 75);
            scene()->addChild(node);
        }
        return node;
    }
    // Samples half a design unit off the node's position in both directions.
    engine::Color4B centre() const { return pixelAtDesign(100.5f, 75.5f); }
};

TEST_F(ShaderNodeTest, UniformsSetByNameReachTheShader)
{
    ShaderNode* node = show(kPulseShader);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->isFlippedY());
    EXPECT_NE(node->getGLProgram(), engine::GLProgramCache::getInstance()->getGLProgram(
                                        GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MV));
    stepFrame();
    // No uniform has been set yet, and the picture still shows its own white.
    EXPECT_TRUE(rgbNear(centre(), {255, 255, 255, 255}));

    node->setUniformFloat("u_strength", 1);
    node->setUniformFloat("u_time", 0.25f);
    node->setUniformVec4("u_tint", Vec4{1, 0, 0, 1});
    stepFrame();
    EXPECT_TRUE(rgbNear(centre(), {255, 0, 0, 255}, 3));
    // Half way through the pulse: half tinted.
    node->setUniformFloat("u_time", 0);
    stepFrame();
    // Mixing white half and half with red keeps red at 255 and halves the others: 127.5, so 128
    // with a tolerance of 3.
    EXPECT_TRUE(rgbNear(centre(), {255, 128, 128, 255}, 3));
}

TEST_F(ShaderNodeTest, IntegerAndVectorUniformsAreSetOnTheNodesState)
{
    dir.write("assets/shaders/pick.fsh", R"(
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture0;
uniform int u_channel;
uniform vec2 u_rg;
void main()
{
    gl_FragColor = u_channel == 2 ? vec4(u_rg, 1.0, 1.0) : vec4(0.0, 0.0, 0.0, 1.0);
}
)");
    ShaderNode* node = show("assets/shaders/pick.fsh");
    ASSERT_NE(node, nullptr);
    node->setUniformInt("u_channel", 2);
    node->setUniformVec2("u_rg", Vec2(1, 0));
    stepFrame();
    // Magenta needs both uniforms: any channel but 2 takes the black branch, and u_rg of (1, 0)
    // fills red and green.
    EXPECT_TRUE(rgbNear(centre(), {255, 0, 255, 255}));
}

TEST_F(ShaderNodeTest, TheShaderIsBuiltAgainWhenTheRendererIsRecreatedAndKeepsItsUniforms)
{
    ShaderNode* node = show(kPulseShader);
    ASSERT_NE(node, nullptr);
    node->setUniformFloat("u_strength", 1);
    node->setUniformFloat("u_time", 0.25f);
    node->setUniformVec4("u_tint", Vec4{0, 0, 1, 1});
    // Holding a reference keeps the old program alive, so its address cannot be reused and the
    // pointer comparison proves a new one was built.
    const engine::RefPtr<GLProgram> before(node->getGLProgram());
    engine::Director::getInstance()->recreateRenderer();
    EXPECT_NE(node->getGLProgram(), before.get());
    stepFrame();
    EXPECT_TRUE(rgbNear(centre(), {0, 0, 255, 255}, 3));
}

TEST_F(ShaderNodeTest, AMissingOrBrokenShaderIsLoggedAndThePictureDrawsAsItIs)
{
    dir.write("assets/shaders/broken.fsh", "void main() { gl_FragColor = nothing; }");
    for (const char* shader : {"assets/shaders/none.fsh", "assets/shaders/broken.fsh"}) {
        SCOPED_TRACE(shader);
        engine::LogCapture log;
        ShaderNode* node = show(shader);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(log.contains(shader));
        EXPECT_EQ(node->getGLProgram(), engine::GLProgramCache::getInstance()->getGLProgram(
                                            GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MV));
        stepFrame();
        EXPECT_TRUE(rgbNear(centre(), {255, 255, 255, 255}));
        // Taken out so that the next round's pixel shows that round's node alone.
        node->removeFromParent();
    }
}

TEST_F(ShaderNodeTest, AMissingPictureGivesNoNode)
{
    engine::LogCapture log;
    EXPECT_EQ(ShaderNode::shaderNodeWithVertex(kPulseShader, "none.png"), nullptr);
    EXPECT_TRUE(log.contains("none.png"));
}

} // namespace

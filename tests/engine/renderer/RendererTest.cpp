/*
 * Checks how the renderer turns queued commands into draw calls: which quads are merged, where a
 * batch must break, and how custom commands fit in between. Tests add nodes to the scene, run
 * stepFrame, then read the renderer's counters and single pixels. Drawing order matters
 * throughout, since merging must not change which node lies on top. Two tests queue commands at
 * unusual times, outside a frame and while the queue is being drawn.
 */
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Shaders.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "support/GLTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using engine::Color4B;
using engine::Director;
using engine::GLProgram;
using engine::GLProgramState;
using engine::RefPtr;
using engine::Sprite;
using engine::Texture2D;
using testsupport::makeSolidTexture;
using testsupport::rgbNear;

namespace {

using namespace testsupport::colors;

// A node whose drawing is a custom command that records when it ran.
struct RecordingNode : engine::Node {
    engine::CustomCommand command;
    std::function<void()> onDraw;
    void draw(engine::Renderer* renderer, const engine::Mat4&, uint32_t) override
    {
        // Copied at each draw, so a test may set onDraw at any time before the frame is stepped.
        command.func = onDraw;
        renderer->addCommand(&command);
    }
};

class RendererTest : public testsupport::GLTest {
protected:
    size_t drawCalls() const { return Director::getInstance()->getRenderer()->getDrawCallCount(); }
    Sprite* addSprite(Texture2D* texture, float x, float y)
    {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setPosition(x, y);
        scene()->addChild(sprite);
        return sprite;
    }
};

} // namespace

TEST_F(RendererTest, SpritesOfOneTextureShareOneDrawCall)
{
    Texture2D* sheet = makeSolidTexture(4, 4, kRed);
    for (int i = 0; i < 100; ++i)
        addSprite(sheet, float(2 + (i % 10) * 20), float(2 + (i / 10) * 15));
    stepFrame();
    EXPECT_EQ(drawCalls(), 1u);
    EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawnQuadCount(), 100u);
    // Sprite 99 is in column 9 and row 9: x = 2 + 9 * 20 = 182 and y = 2 + 9 * 15 = 137.
    EXPECT_TRUE(rgbNear(pixelAtDesign(182, 137), kRed));  // the last sprite
}

TEST_F(RendererTest, BatchesBreakWhereTextureBlendOrUniformsChange)
{
    // A change made to the first two of three sprites, with the draw calls expected for the frame.
    struct Case {
        const char* name;
        std::function<void(Sprite* first, Sprite* second)> change;
        size_t drawCalls;
    };
    // The result is 1 or 3 and not 2: when the second sprite cannot join the first, the third
    // cannot join it either without being drawn out of order.
    const Case cases[] = {
        {"same material", [](Sprite*, Sprite*) {}, 1},
        // The sprite program draws several textures per call, a single-texture program does not.
        {"other texture", [](Sprite*, Sprite* s) { s->setTexture(makeSolidTexture(4, 4, kGreen)); }, 1},
        {"other texture, single-texture program", [](Sprite* f, Sprite* s) {
             // Both get the program, so the texture is the only difference left between them.
             for (Sprite* sprite : {f, s})
                 sprite->setGLProgram(engine::GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_POSITION_TEXTURE_GREY));
             s->setTexture(makeSolidTexture(4, 4, kGreen));
         }, 3},
        {"other blend", [](Sprite*, Sprite* s) { s->setBlendFunc(engine::BlendFunc::ADDITIVE); }, 3},
        {"other program", [](Sprite*, Sprite* s) {
             s->setGLProgram(engine::GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_POSITION_TEXTURE_GREY));
         }, 3},
        {"other uniform value", [](Sprite* f, Sprite* s) {
             // Differing values split the batch even under a name chosen to be unused.
             f->getGLProgramState()->setUniformFloat("u_unused", 1);
             s->getGLProgramState()->setUniformFloat("u_unused", 2);
         }, 3},
        {"equal uniform values in two states", [](Sprite* f, Sprite* s) {
             // States are compared by their values, not by identity, so two state objects with
             // equal contents still share a call.
             f->getGLProgramState()->setUniformFloat("u_unused", 1);
             s->getGLProgramState()->setUniformFloat("u_unused", 1);
         }, 1},
    };
    const RefPtr<Texture2D> sheet = makeSolidTexture(4, 4, kRed);  // kept across frames
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // first, second, first's twin: the second sits between two sprites of the first kind.
        Sprite* first = addSprite(sheet.get(), 10, 10);
        Sprite* second = addSprite(sheet.get(), 20, 10);
        Sprite* third = addSprite(sheet.get(), 30, 10);
        c.change(first, second);
        // Gives the third sprite the first one's program and uniforms. The value 1 set below is
        // the one the first sprite has in both uniform cases, so the two go on matching.
        third->setGLProgramState(first->getGLProgramState());
        if (first->getGLProgramState()->getUniformCount())
            third->getGLProgramState()->setUniformFloat("u_unused", 1);
        stepFrame();
        EXPECT_EQ(drawCalls(), c.drawCalls);
        // The next case must count only its own three sprites.
        scene()->removeAllChildren();
    }
}

TEST_F(RendererTest, MoreQuadsThanOneDrawCanAddressAreSplitAndAllDrawn)
{
    const size_t count = engine::Renderer::MAX_QUADS_PER_DRAW + 10;
    Texture2D* sheet = makeSolidTexture(2, 2, kRed);
    // Adds one sprite fewer than count. The red one after the loop makes it count, and the green
    // one makes MAX_QUADS_PER_DRAW + 11, so 11 quads are left for the second draw.
    for (size_t i = 0; i + 1 < count; ++i)
        addSprite(sheet, 5, 5);
    addSprite(sheet, 190, 140);  // past the first draw's range
    addSprite(makeSolidTexture(2, 2, kGreen), 150, 100);  // joins the second draw in a slot of its own
    stepFrame();
    EXPECT_EQ(drawCalls(), 2u);
    EXPECT_TRUE(rgbNear(pixelAtDesign(190, 140), kRed));
    EXPECT_TRUE(rgbNear(pixelAtDesign(150, 100), kGreen));
    EXPECT_TRUE(rgbNear(pixelAtDesign(5, 5), kRed));
}

TEST_F(RendererTest, CustomCommandsRunInDrawingOrderBetweenQuads)
{
    std::vector<std::string> order;
    auto* below = engine::LayerColor::create(kRed, 50, 50);
    auto* custom = new RecordingNode();
    custom->onDraw = [&] {
        order.emplace_back("custom");
        // Everything drawn so far must already be in the frame.
        Color4B under{};
        // Reads one pixel back from the framebuffer. It is red only if the quads queued before
        // this command were really drawn, not just collected.
        glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &under);
        order.emplace_back(under.r == 255 ? "red below" : "nothing below");
        glDisable(GL_BLEND);  // the renderer restores what it needs
    };
    auto* above = engine::LayerColor::create({0, 0, 255, 128}, 50, 50);
    scene()->addChild(below);
    scene()->addChild(custom);
    custom->release();
    scene()->addChild(above);
    stepFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"custom", "red below"}));
    // Blue with alpha 128 over red leaves 255 * 127 / 255 = 127 of the red and adds 128 of blue.
    // Without blending the red would be 0.
    EXPECT_TRUE(rgbNear(pixelAtDesign(10, 10), {127, 0, 128, 255})) << "blending is on again after the command";
}

TEST_F(RendererTest, CommandsOutsideAFrameWaitForTheNextRender)
{
    auto* layer = engine::LayerColor::create(kGreen, 20, 20);
    // No scene owns this layer, so the test holds it until the queued command has been drawn.
    layer->retain();
    layer->visit();  // not in a frame and no render target: queued
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(5, 5), kGreen));
    layer->release();
}

TEST_F(RendererTest, CustomCommandCannotQueueMoreWhileTheQueueIsDrawn)
{
    engine::LogCapture capture;
    auto* layer = engine::LayerColor::create(kGreen, 20, 20);
    auto* custom = new RecordingNode();
    // Runs while the queue is being drawn, so the layer's attempt to add its command must be
    // refused and logged.
    custom->onDraw = [layer] { layer->visit(); };
    scene()->addChild(custom);
    custom->release();
    scene()->addChild(layer);
    stepFrame();
    EXPECT_TRUE(capture.contains("addCommand refused while the queue is being drawn"));
    EXPECT_TRUE(rgbNear(pixelAtDesign(5, 5), kGreen));  // the layer's own visit still draws
}

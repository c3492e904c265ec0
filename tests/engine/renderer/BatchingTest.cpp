// Batching across textures and looks, triangle commands, clipping by scissor and stencil, GL state
// after custom commands, culling per render pass and shared program states.

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "support/GLTest.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using engine::ClippingNode;
using engine::ClippingRectangleNode;
using engine::Color4B;
using engine::Director;
using engine::GLProgram;
using engine::Rect;
using engine::RefPtr;
using engine::Renderer;
using engine::Sprite;
using engine::Texture2D;
using engine::Vec4;
using testsupport::colorNear;
using testsupport::makeSolidTexture;
using testsupport::makeTexture;
using testsupport::rgbNear;

namespace {

using namespace testsupport::colors;

// A node that submits a textured triangle fan (a square of `size` units) as a triangles command.
struct MeshNode : engine::Node {
    RefPtr<Texture2D> texture;
    float size = 10;
    // Two triangles, 0-1-2 and 2-1-3, share the edge between corners 1 and 2. Valid indices are 0
    // to 3; a test replaces the list to go beyond that.
    std::vector<uint16_t> indices{0, 1, 2, 2, 1, 3};
    void draw(Renderer* renderer, const engine::Mat4& transform, uint32_t) override
    {
        engine::V3F_C4B_T2F vertices[4];
        // Columns are x, y, u, v, and the corners run top left, bottom left, top right, bottom
        // right. The v coordinate is 0 at the top edge and 1 at the bottom, so the picture's first
        // row ends up on top.
        const float corners[4][4] = {{0, size, 0, 0}, {0, 0, 0, 1}, {size, size, 1, 0}, {size, 0, 1, 1}};
        for (int i = 0; i < 4; ++i) {
            vertices[i].x = corners[i][0];
            vertices[i].y = corners[i][1];
            vertices[i].u = corners[i][2];
            vertices[i].v = corners[i][3];
        }
        // The command and its vertex array are locals, so the renderer must take what it needs
        // before draw() returns. The custom command further down is handed over by pointer instead
        // and has to live longer.
        engine::TrianglesCommand command;
        command.texture = texture.get();
        command.programState = drawingProgramState();
        command.blendFunc = engine::BlendFunc::ALPHA_NON_PREMULTIPLIED;
        command.vertices = vertices;
        command.vertexCount = 4;
        command.indices = indices.data();
        command.indexCount = indices.size();
        command.modelView = transform;
        renderer->addCommand(command);
    }
    static MeshNode* create(Texture2D* texture)
    {
        auto* node = new MeshNode();
        node->texture = texture;
        // Uses the shared program state, so that a mesh can join a batch with sprites.
        node->useSharedGLProgramState(GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MV);
        // The reference from new is given up later by the pool, so the caller has to add the node
        // to a parent or hold it in a RefPtr.
        node->autorelease();
        return node;
    }
};

// The command is a member because the renderer receives only its address; it must still exist when
// the frame's commands are carried out. Nodes of this type are made with plain new, so their
// creator releases them after adding them to the scene.
struct CustomNode : engine::Node {
    engine::CustomCommand command;
    void draw(Renderer* renderer, const engine::Mat4&, uint32_t) override { renderer->addCommand(&command); }
};

// Members are public, and scene() is made public too, because the table's build functions work on
// the fixture from outside through a reference.
class BatchingTest : public testsupport::GLTest {
public:
    using GLTest::scene;
    Renderer* renderer() const { return Director::getInstance()->getRenderer(); }
    // Without a parent the sprite goes into the running scene. Its position is its centre, so a
    // 10-unit picture at x = 50 covers 45 to 55.
    Sprite* addSprite(Texture2D* texture, float x, float y, engine::Node* parent = nullptr)
    {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setPosition(x, y);
        (parent ? parent : scene())->addChild(sprite);
        return sprite;
    }
};

} // namespace

TEST_F(BatchingTest, DrawCallsOverATableOfScenes)
{
    struct Case {
        const char* name;
        std::function<void(BatchingTest& t, const std::vector<Texture2D*>& sheets)> build;
        size_t drawCalls;
    };
    const int slots = Renderer::getTextureSlotCount();
    // The rows with four sheets expect them to fit into one batch, which needs enough texture
    // slots.
    ASSERT_GE(slots, 8);
    const Case cases[] = {
        {"four sheets interleaved", [](BatchingTest& t, const auto& sheets) {
             // The sheets change with every sprite, yet four textures fit into the slots together,
             // so all 40 sprites go out in one call.
             for (int i = 0; i < 40; ++i)
                 t.addSprite(sheets[size_t(i % 4)], float(5 + i * 4), 20);
         }, 1},
        {"one sheet more than the slots", [slots](BatchingTest& t, const auto&) {
             // The loop includes i == slots and makes a new texture each time. With 8 slots that
             // is 9 textures, and the ninth starts a second call.
             for (int i = 0; i <= slots; ++i)
                 t.addSprite(makeSolidTexture(2, 2, kRed), float(5 + i * 4), 20);
         }, 2},
        {"plain, additive, HSL and plain again", [](BatchingTest& t, const auto& sheets) {
             // The two looks may not split the batch: plain and tinted sprites share one call.
             t.addSprite(sheets[0], 10, 20);
             t.addSprite(sheets[1], 20, 20)->setAdditiveColor(Vec4{1, 0, 0, 0});
             t.addSprite(sheets[2], 30, 20)->setHSL(Vec4{90, 0, 0, 0});
             t.addSprite(sheets[3], 40, 20);
         }, 1},
        {"tinted next to a single-texture program", [](BatchingTest& t, const auto& sheets) {
             // Both sprites use the same sheet, so the second call comes from the change of
             // program alone.
             t.addSprite(sheets[0], 10, 20)->setAdditiveColor(Vec4{1, 0, 0, 0});
             t.addSprite(sheets[0], 20, 20)->setGLProgram(
                 engine::GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_POSITION_TEXTURE_GREY));
         }, 2},
        {"additive blending between normal sprites", [](BatchingTest& t, const auto& sheets) {
             // The outer two sprites share their blending, but drawing them together would break
             // the order around the middle one, so there are three calls.
             t.addSprite(sheets[0], 10, 20);
             t.addSprite(sheets[1], 20, 20)->setBlendFunc(engine::BlendFunc::ADDITIVE);
             t.addSprite(sheets[2], 30, 20);
         }, 3},
        {"a mesh between sprites", [](BatchingTest& t, const auto& sheets) {
             // The mesh blends with ALPHA_NON_PREMULTIPLIED. The sprites are given the same
             // function, since a difference in blending would split the batch.
             t.addSprite(sheets[0], 10, 20)->setBlendFunc(engine::BlendFunc::ALPHA_NON_PREMULTIPLIED);
             t.scene()->addChild(MeshNode::create(sheets[1]));
             t.addSprite(sheets[2], 30, 20)->setBlendFunc(engine::BlendFunc::ALPHA_NON_PREMULTIPLIED);
         }, 1},
        {"shapes between sprites", [](BatchingTest& t, const auto& sheets) {
             // The shapes do not join the sprites' batch, so they cut it in two and add a call of
             // their own.
             t.addSprite(sheets[0], 10, 20);
             auto* shapes = engine::DrawNode::create();
             shapes->drawSolidRect({0, 0}, {5, 5}, {1, 1, 1, 1});
             t.scene()->addChild(shapes);
             t.addSprite(sheets[1], 30, 20);
         }, 3},
    };
    // These references keep the four textures alive between rows. The list of raw pointers owns
    // nothing, and clearing the scene drops the sprites' references.
    const std::vector<RefPtr<Texture2D>> kept{makeSolidTexture(2, 2, kRed), makeSolidTexture(2, 2, kGreen),
                                               makeSolidTexture(2, 2, kBlue), makeSolidTexture(2, 2, kWhite)};
    const std::vector<Texture2D*> sheets{kept[0].get(), kept[1].get(), kept[2].get(), kept[3].get()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.build(*this, sheets);
        stepFrame();
        EXPECT_EQ(renderer()->getDrawCallCount(), c.drawCalls);
        // The scene is emptied after each row, so the next count covers only that row's nodes.
        scene()->removeAllChildren();
    }
}

TEST_F(BatchingTest, OneBatchOfSeveralSheetsKeepsTheSceneGraphsOrder)
{
    // Overlapping sprites alternate between two sheets: each must cover the one before it.
    Texture2D* red = makeSolidTexture(20, 20, kRed);
    Texture2D* green = makeSolidTexture(20, 20, kGreen);
    // The sprites cover x 10 to 30, 20 to 40 and 30 to 50. Grouping them by texture would draw
    // both reds together and give a wrong colour at x = 32 or x = 25.
    addSprite(red, 20, 20);
    addSprite(green, 30, 20);
    addSprite(red, 40, 20);
    stepFrame();
    EXPECT_EQ(renderer()->getDrawCallCount(), 1u);
    EXPECT_TRUE(rgbNear(pixelAtDesign(15, 20), kRed));
    EXPECT_TRUE(rgbNear(pixelAtDesign(32, 20), kRed)) << "the third covers the second";
    EXPECT_TRUE(rgbNear(pixelAtDesign(25, 20), kGreen)) << "the second covers the first";
}

TEST_F(BatchingTest, AdditiveAndHSLLooksShadeThePicture)
{
    struct Case {
        const char* name;
        // Given with straight alpha; the loop multiplies the colour by alpha for rows marked
        // premultiplied. The expected colour is what appears over a black background.
        Color4B picture;
        bool premultiplied;
        std::function<void(Sprite*)> look;
        Color4B expected;
    };
    // Additive colour is added and then weighted by coverage: dark grey 40 plus 110 gives 150,
    // while full blue on a picture with alpha 128 gives only 128. Hue is in degrees, and
    // saturation and lightness are offsets, so -1 removes them completely.
    const Case cases[] = {
        {"additive green on red", kRed, true, [](Sprite* s) { s->setAdditiveColor(Vec4{0, 1, 0, 0}); },
         {255, 255, 0, 255}},
        {"additive flash on dark grey", {40, 40, 40, 255}, true,
         [](Sprite* s) { s->setAdditiveColor(Vec4{110 / 255.0f, 100 / 255.0f, 100 / 255.0f, 0}); }, {150, 140, 140, 255}},
        {"additive on half-covered red", {255, 0, 0, 128}, false,
         [](Sprite* s) { s->setAdditiveColor(Vec4{0, 0, 1, 0}); }, {128, 0, 128, 255}},
        {"additive then cleared", kRed, true,
         [](Sprite* s) {
             s->setAdditiveColor(Vec4{0, 1, 0, 0});
             s->clearAdditiveColor();
         },
         kRed},
        {"hue +120 turns red green", kRed, true, [](Sprite* s) { s->setHSL(Vec4{120, 0, 0, 0}); }, kGreen},
        {"hue -120 turns red blue", kRed, false, [](Sprite* s) { s->setHSL(Vec4{-120, 0, 0, 0}); }, kBlue},
        {"no saturation turns red grey", kRed, true, [](Sprite* s) { s->setHSL(Vec4{0, -1, 0, 0}); },
         {128, 128, 128, 255}},
        {"lightness -1 is black", kGreen, true, [](Sprite* s) { s->setHSL(Vec4{0, 0, -1, 0}); }, kBlack},
        {"hue on half-covered red keeps its coverage", {255, 0, 0, 128}, true,
         [](Sprite* s) { s->setHSL(Vec4{120, 0, 0, 0}); }, {0, 128, 0, 255}},
        {"hsl and additive together", kRed, true,
         [](Sprite* s) {
             // The hue turn applies to the picture before the addition: red becomes green, then
             // blue is added, giving (0, 255, 255). The other way round, red plus blue would be
             // turned to yellow.
             s->setHSL(Vec4{120, 0, 0, 0});
             s->setAdditiveColor(Vec4{0, 0, 1, 0});
         },
         {0, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Color4B picture = c.picture;
        // Integer arithmetic: red 255 at alpha 128 becomes 255 * 128 / 255 = 128. Alpha itself is
        // left alone.
        if (c.premultiplied) {
            picture.r = uint8_t(picture.r * picture.a / 255);
            picture.g = uint8_t(picture.g * picture.a / 255);
            picture.b = uint8_t(picture.b * picture.a / 255);
        }
        // Opaque black adds nothing to the blend, so the pixel read back is just the picture's
        // colour weighted by its coverage.
        auto* background = engine::LayerColor::create(kBlack, 200, 150);
        scene()->addChild(background);
        Sprite* sprite = addSprite(makeSolidTexture(10, 10, picture, c.premultiplied), 50, 50);
        c.look(sprite);
        stepFrame();
        // The tolerance of 3 allows for rounding in the shader and in the 8-bit target.
        EXPECT_TRUE(rgbNear(pixelAtDesign(50, 50), c.expected, 3));
        scene()->removeAllChildren();
    }
}

TEST_F(BatchingTest, TintedLookFollowsTheSpriteIntoANewTexture)
{
    Sprite* sprite = addSprite(makeSolidTexture(10, 10, kRed, true), 50, 50);
    sprite->setAdditiveColor(Vec4{0, 0, 1, 0});
    // The new texture also differs in its alpha format, so the look has to carry over to a picture
    // that is not premultiplied. Green plus the blue set earlier gives (0, 255, 255).
    sprite->setTexture(makeSolidTexture(10, 10, {0, 255, 0, 255}, false));
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(50, 50), {0, 255, 255, 255}));
}

TEST_F(BatchingTest, ResetBlendFuncReturnsToTheTexturesBlending)
{
    auto* background = engine::LayerColor::create({0, 0, 100, 255}, 200, 150);
    scene()->addChild(background);
    Sprite* sprite = addSprite(makeSolidTexture(10, 10, {100, 0, 0, 255}, true), 50, 50);
    sprite->setBlendFunc(engine::BlendFunc::ADDITIVE);
    stepFrame();
    // Additive blending keeps the background's blue of 100 and adds the picture's red of 100.
    EXPECT_TRUE(rgbNear(pixelAtDesign(50, 50), {100, 0, 100, 255}));
    sprite->resetBlendFunc();
    // The texture was made premultiplied, so that is the blending the sprite returns to. The
    // opaque picture then hides the blue completely.
    EXPECT_EQ(sprite->getBlendFunc(), engine::BlendFunc::ALPHA_PREMULTIPLIED);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(50, 50), {100, 0, 0, 255}));
}

TEST_F(BatchingTest, TrianglesCommandsDrawTheirMeshAndRefuseIndicesPastTheirVertices)
{
    MeshNode* mesh = MeshNode::create(makeSolidTexture(2, 2, kGreen));
    // At (10, 10) the square reaches to 30 on both axes, which puts the pixel read at (20, 20) in
    // its middle.
    mesh->size = 20;
    mesh->setPosition(10, 10);
    scene()->addChild(mesh);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(20, 20), kGreen));
    EXPECT_EQ(renderer()->getDrawnTriangleCount(), 2u);

    engine::LogCapture capture;
    // Index 4 is the first one past the four vertices. The command has to be dropped with a log
    // line, leaving no triangle and a black pixel, instead of reading beyond the array.
    mesh->indices = {0, 1, 4};
    stepFrame();
    EXPECT_TRUE(capture.contains("indexes past its 4 vertices"));
    EXPECT_EQ(renderer()->getDrawnTriangleCount(), 0u);
    EXPECT_TRUE(rgbNear(pixelAtDesign(20, 20), kBlack));
}

TEST_F(BatchingTest, StencilClipShowsTheChildrenOnlyInsideOrOutsideTheMask)
{
    struct Case {
        bool inverted;
        Color4B inside, outside;
    };
    for (const Case& c : {Case{false, kRed, kBlack}, Case{true, kBlack, kRed}}) {
        SCOPED_TRACE(c.inverted ? "inverted: a hole" : "plain");
        // The mask covers x 90 to 110 and y 65 to 85, so x = 115 lies just outside it. It is
        // white, so drawing it by mistake would show up as neither red nor black.
        Sprite* mask = Sprite::createWithTexture(makeSolidTexture(20, 20, kWhite));
        mask->setPosition(100, 75);
        ClippingNode* clip = ClippingNode::create(mask);
        clip->setInverted(c.inverted);
        scene()->addChild(clip);
        // Fills the whole view, so any missing red is the work of the clip.
        clip->addChild(engine::LayerColor::create(kRed, 200, 150));
        stepFrame();
        EXPECT_TRUE(rgbNear(pixelAtDesign(100, 75), c.inside));
        EXPECT_TRUE(rgbNear(pixelAtDesign(20, 20), c.outside));
        EXPECT_TRUE(rgbNear(pixelAtDesign(115, 75), c.outside)) << "the mask itself is never shown";
        scene()->removeAllChildren();
    }
}

TEST_F(BatchingTest, StencilAlphaThresholdLeavesTransparentMaskPixelsOut)
{
    // Left half opaque, right half transparent.
    const RefPtr<Texture2D> half =
        makeTexture(20, 20, [](int x, int) { return x < 10 ? kWhite : Color4B{0, 0, 0, 0}; });
    // At 1 the alpha of the mask does not count and its whole rectangle lets the children through.
    // At 0.5 pixels with alpha 0 are left out, so x = 105 turns black while x = 95 stays green.
    for (const float threshold : {1.0f, 0.5f}) {
        SCOPED_TRACE(threshold);
        // Both rounds use the same texture, which the RefPtr above keeps alive when the scene is
        // cleared.
        Sprite* mask = Sprite::createWithTexture(half.get());
        mask->setPosition(100, 75);
        ClippingNode* clip = ClippingNode::create(mask);
        clip->setAlphaThreshold(threshold);
        scene()->addChild(clip);
        clip->addChild(engine::LayerColor::create(kGreen, 200, 150));
        stepFrame();
        EXPECT_TRUE(rgbNear(pixelAtDesign(95, 75), kGreen));
        EXPECT_TRUE(rgbNear(pixelAtDesign(105, 75), threshold < 1 ? kBlack : kGreen));
        scene()->removeAllChildren();
    }
}

TEST_F(BatchingTest, NestedClipsIntersectAndEndWithTheirNode)
{
    Sprite* outerMask = Sprite::createWithTexture(makeSolidTexture(40, 40, kWhite));
    outerMask->setPosition(100, 75);  // 80..120 x 55..95
    ClippingNode* outer = ClippingNode::create(outerMask);
    Sprite* innerMask = Sprite::createWithTexture(makeSolidTexture(40, 40, kWhite));
    innerMask->setPosition(120, 75);  // 100..140
    ClippingNode* inner = ClippingNode::create(innerMask);
    scene()->addChild(outer);
    outer->addChild(inner);
    inner->addChild(engine::LayerColor::create(kRed, 200, 150));
    scene()->addChild(engine::LayerColor::create({0, 0, 255, 255}, 10, 10));  // after the clips: unclipped
    stepFrame();
    // Only x 100 to 120 lies in both masks. The points at 90 and 130 are each inside one mask, so
    // they would turn red if either clip were ignored.
    EXPECT_TRUE(rgbNear(pixelAtDesign(110, 75), kRed));
    EXPECT_TRUE(rgbNear(pixelAtDesign(90, 75), kBlack)) << "outside the inner mask";
    EXPECT_TRUE(rgbNear(pixelAtDesign(130, 75), kBlack)) << "outside the outer mask";
    EXPECT_TRUE(rgbNear(pixelAtDesign(5, 5), kBlue));
}

TEST_F(BatchingTest, StencilClipWorksInsideARenderTextureWithAStencilBuffer)
{
    RefPtr<engine::RenderTexture> target = engine::RenderTexture::create(64, 64, engine::PixelFormat::RGBA8888,
                                                                          GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(target, nullptr);
    Sprite* mask = Sprite::createWithTexture(makeSolidTexture(20, 20, kWhite));
    mask->setPosition(32, 32);
    // The clip never joins the scene, so this reference keeps it alive. It is visited by hand
    // between beginWithClear() and end(), which sends its drawing into the target.
    RefPtr<ClippingNode> clip = ClippingNode::create(mask);
    clip->setInverted(true);
    clip->addChild(engine::LayerColor::create(kRed, 64, 64));
    target->beginWithClear(0, 0, 0, 1, 1, 0);
    clip->visit();
    target->end();
    const auto pixels = target->readPixels();
    const auto at = [&](int x, int yFromTop) {
        // Rows are 64 pixels of 4 bytes, starting from the top: (32, 32) begins at byte (32 * 64 +
        // 32) * 4 = 8320.
        const uint8_t* p = pixels.data() + (size_t(yFromTop) * 64 + size_t(x)) * 4;
        return Color4B{p[0], p[1], p[2], p[3]};
    };
    EXPECT_TRUE(colorNear(at(32, 32), kBlack)) << "the hole";
    EXPECT_TRUE(colorNear(at(5, 5), kRed));
}

TEST_F(BatchingTest, AClipInARenderTextureWithoutStencilDrawsUnclippedAndSaysSoOnce)
{
    RefPtr<engine::RenderTexture> target = engine::RenderTexture::create(32, 32);
    Sprite* mask = Sprite::createWithTexture(makeSolidTexture(8, 8, kWhite));
    mask->setPosition(16, 16);
    RefPtr<ClippingNode> clip = ClippingNode::create(mask);
    clip->addChild(engine::LayerColor::create(kRed, 32, 32));
    engine::LogCapture capture;
    // Three passes meet the same condition, but the log may hold only one line, so the warning
    // does not repeat every frame.
    for (int i = 0; i < 3; ++i) {
        target->beginWithClear(0, 0, 0, 1);
        clip->visit();
        target->end();
    }
    const auto pixels = target->readPixels();
    // The first pixel is a corner, far from the mask at 12 to 20, so red there proves that the
    // children were drawn unclipped.
    EXPECT_TRUE(colorNear(Color4B{pixels[0], pixels[1], pixels[2], pixels[3]}, kRed)) << "the corner, outside the mask";
    EXPECT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(capture.contains("no stencil bit left"));
}

TEST_F(BatchingTest, ScissorClipCutsToTheRegionAndNests)
{
    ClippingRectangleNode* outer = ClippingRectangleNode::create(Rect(20, 20, 100, 100));
    // Together with the outer region this leaves x 60 to 120 and y 20 to 50. The points checked
    // below step over one edge at a time.
    ClippingRectangleNode* inner = ClippingRectangleNode::create(Rect(60, 0, 100, 50));
    scene()->addChild(outer);
    outer->addChild(inner);
    inner->addChild(engine::LayerColor::create(kGreen, 200, 150));
    // Comes after the inner node, so it shows whether the outer scissor is put back. The layer is
    // 30 wide and 200 high and remains visible at x 20 to 30, y 20 to 120.
    outer->addChild(engine::LayerColor::create({255, 0, 0, 255}, 30, 200));
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(80, 30), kGreen));
    EXPECT_TRUE(rgbNear(pixelAtDesign(50, 30), kBlack)) << "left of the inner region";
    EXPECT_TRUE(rgbNear(pixelAtDesign(130, 30), kBlack)) << "right of the outer region";
    EXPECT_TRUE(rgbNear(pixelAtDesign(80, 60), kBlack)) << "above the inner region";
    EXPECT_TRUE(rgbNear(pixelAtDesign(25, 100), kRed)) << "the outer region again after the inner node";
    EXPECT_TRUE(rgbNear(pixelAtDesign(25, 130), kBlack));
}

TEST_F(BatchingTest, CustomCommandsThatChangeGLStateDoNotLeakIntoLaterBatches)
{
    auto* custom = new CustomNode();
    // Almost any of these settings would spoil the next sprite if it stayed: the scissor leaves
    // one pixel, the stencil test rejects everything, and the colour mask lets only green through.
    custom->command.func = [] {
        glDisable(GL_BLEND);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_NEVER, 0, 0);
        glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE);
        glUseProgram(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glActiveTexture(GL_TEXTURE3);
    };
    scene()->addChild(engine::LayerColor::create(kRed, 200, 150));
    scene()->addChild(custom);
    // The scene holds its own reference by now, so the one from new is given back here.
    custom->release();
    addSprite(makeSolidTexture(20, 20, {0, 0, 128, 128}, true), 100, 75);
    stepFrame();
    // The sprite is blue at half coverage with premultiplied colour. Red keeps 255 - 128 = 127 and
    // blue adds 128; with blending still off the red would be 0.
    EXPECT_TRUE(rgbNear(pixelAtDesign(100, 75), {127, 0, 128, 255}));
}

TEST_F(BatchingTest, NodesOutsideThePassAreNotSubmitted)
{
    const RefPtr<Texture2D> sheet = makeSolidTexture(10, 10, kRed);
    struct Case {
        float x, y;
        bool culled;
    };
    // The view is 200 x 150 and the picture 10 x 10. At x = -4 it reaches from -9 to 1, and at y =
    // 154 from 149 to 159, so one unit is visible and neither may be culled.
    const Case cases[] = {{100, 75, false}, {-20, 75, true}, {-4, 75, false}, {230, 75, true},
                          {100, 170, true}, {100, 154, false}, {100, -20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        addSprite(sheet.get(), c.x, c.y);
        stepFrame();
        EXPECT_EQ(renderer()->getCulledCount(), c.culled ? 1u : 0u);
        EXPECT_EQ(renderer()->getDrawnQuadCount(), c.culled ? 0u : 1u);
        scene()->removeAllChildren();
    }
    // 5 x 40 upright lies right of the view (x from 209.5); turned 45 degrees a corner reaches in.
    Sprite* rotated = addSprite(sheet.get(), 212, 75);
    rotated->setScale(0.5f, 4);
    stepFrame();
    EXPECT_EQ(renderer()->getCulledCount(), 1u);
    // At 45 degrees the half width becomes (2.5 + 20) * 0.707, about 15.9, so the left corner
    // moves to about 196, inside the 200-unit view. Culling must therefore use the rotated bounds.
    rotated->setRotation(45);
    stepFrame();
    EXPECT_EQ(renderer()->getCulledCount(), 0u);
}

TEST_F(BatchingTest, DrawingIntoARenderTextureCullsToTheTarget)
{
    RefPtr<engine::RenderTexture> target = engine::RenderTexture::create(64, 64);
    Texture2D* sheet = makeSolidTexture(8, 8, kRed);
    // Kept out of the scene, so it is drawn only where it is visited by hand.
    RefPtr<engine::Node> content = engine::Node::create();
    for (int i = 0; i < 10; ++i)
        addSprite(sheet, float(10 + i * 16), 10, content.get());  // x 10 .. 154: four inside 64
    target->beginWithClear(0, 0, 0, 0);
    content->visit();
    target->end();
    // Sprites are 8 wide. The fourth, at x = 58, ends at 62 inside the target; the fifth, at 74,
    // starts at 70 and is culled with the five after it.
    EXPECT_EQ(renderer()->getCulledCount(), 6u);
    // Clears the count of the first pass, so the second check measures only the frame that
    // follows.
    renderer()->resetStats();

    // Draws into the texture in the middle of the screen's own pass, so the renderer has to switch
    // its culling bounds to the target. Both pointers are plain borrowed ones; the test's RefPtrs
    // keep the objects alive during the frame.
    struct ComposingNode : engine::Node {
        engine::RenderTexture* target = nullptr;
        engine::Node* content = nullptr;
        void draw(Renderer*, const engine::Mat4&, uint32_t) override
        {
            target->beginWithClear(0, 0, 0, 0);
            content->visit();
            target->end();
        }
    };
    auto* composer = new ComposingNode();
    composer->target = target.get();
    composer->content = content.get();
    scene()->addChild(composer);
    composer->release();
    stepFrame();  // the screen (200 wide) would show all ten; the target shows four
    EXPECT_EQ(renderer()->getCulledCount(), 6u);
}

TEST_F(BatchingTest, SpritesShareTheirProgramStateUntilOneAsksForItsOwn)
{
    Texture2D* sheet = makeSolidTexture(4, 4, kRed);
    Sprite* a = addSprite(sheet, 10, 10);
    Sprite* b = addSprite(sheet, 20, 10);
    // Reading through const references picks the const getter, which leaves the sharing as it is.
    // Calling the getter on a or b directly would already give that sprite its own state.
    const Sprite& constA = *a;
    const Sprite& constB = *b;
    EXPECT_EQ(constA.getGLProgramState(), constB.getGLProgramState());
    EXPECT_TRUE(constA.getGLProgramState()->isShared());

    // The non-const getter gives this sprite its own state before the uniform is set, so the value
    // cannot reach the other sprite.
    a->getGLProgramState()->setUniformFloat("u_unused", 3);
    EXPECT_NE(constA.getGLProgramState(), constB.getGLProgramState());
    EXPECT_FALSE(constA.getGLProgramState()->isShared());
    EXPECT_EQ(constB.getGLProgramState()->getUniformCount(), 0u) << "the shared state never changes";
    // Only the state is separated; both sprites still use the same program object.
    EXPECT_EQ(constA.getGLProgram(), constB.getGLProgram());
}

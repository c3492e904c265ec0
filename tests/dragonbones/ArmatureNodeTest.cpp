#include "dragonbones/ArmatureNode.h"

#include "dragonbones/Factory.h"
#include "dragonbones/SkeletonFixtures.h"
#include "engine/director/Director.h"
#include "engine/renderer/Renderer.h"
#include "support/GLTest.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace dragonbones;
using engine::Color4B;
using testsupport::rgbNear;
using namespace testsupport::colors;

namespace {

// 20 x 20: red top-left, green top-right, blue bottom-left, white bottom-right.
engine::Texture2D* quadrantTexture()
{
    return testsupport::makeTexture(20, 20, [](int x, int y) {
        if (y < 10)
            return x < 10 ? kRed : kGreen;
        return x < 10 ? kBlue : kWhite;
    });
}

// The same picture stored a quarter turn clockwise: blue top-left, red top-right.
engine::Texture2D* turnedQuadrantTexture()
{
    return testsupport::makeTexture(20, 20, [](int x, int y) {
        if (y < 10)
            return x < 10 ? kBlue : kRed;
        return x < 10 ? kWhite : kGreen;
    });
}

std::shared_ptr<TextureAtlas> quadrantAtlas(bool turned = false)
{
    TextureAtlasData data;
    data.name = "quadrants";
    data.regions.push_back({"q", engine::Rect(0, 0, 20, 20), turned, 0, 0, 20, 20});
    return std::make_shared<TextureAtlas>(std::move(data), "", turned ? turnedQuadrantTexture() : quadrantTexture());
}

// A bone 50 right and 40 up (skeleton y runs down) showing the picture; a second slot with a
// triangle mesh over the picture's red quarter, hidden until asked for.
const char* kPicture = R"({"name":"pic","armature":[{"name":"a","bone":[{"name":"root"},
    {"name":"b","parent":"root","transform":{"x":50,"y":-40}}],
  "slot":[{"name":"picture","parent":"b"},{"name":"tri","parent":"root","displayIndex":-1}],
  "skin":[{"slot":[{"name":"picture","display":[{"name":"q"}]},
    {"name":"tri","display":[{"type":"mesh","name":"t","path":"q","vertices":[100,-100,140,-100,100,-60],
      "uvs":[0.5,0.5,1,0.5,0.5,1],"triangles":[0,1,2]}]}]}],
  "animation":[{"name":"fade","duration":0,"slot":[{"name":"picture","colorFrame":[{"duration":0,"value":{"aM":50}}]}]},
    {"name":"flash","duration":0,"slot":[{"name":"picture","colorFrame":[{"duration":0,"value":{"rO":255,"gO":-40}}]}]}]}]})";

class ArmatureNodeDrawing : public testsupport::GLTest {
protected:
    ArmatureNode* addPicture(bool turnedInTheAtlas = false)
    {
        ArmatureNode* node = ArmatureNode::create(
            skeletontest::buildArmature(skeletontest::readJson(kPicture), "a", quadrantAtlas(turnedInTheAtlas)));
        scene()->addChild(node);
        return node;
    }
};

TEST_F(ArmatureNodeDrawing, RegionShowsUprightAroundItsBone)
{
    for (const bool turned : {false, true}) {
        scene()->removeAllChildren();
        addPicture(turned);
        stepFrame();
        SCOPED_TRACE(turned ? "stored turned in the atlas" : "stored upright");
        EXPECT_TRUE(rgbNear(pixelAtDesign(45, 45), kRed));
        EXPECT_TRUE(rgbNear(pixelAtDesign(55, 45), kGreen));
        EXPECT_TRUE(rgbNear(pixelAtDesign(45, 35), kBlue));
        EXPECT_TRUE(rgbNear(pixelAtDesign(55, 35), kWhite));
        EXPECT_TRUE(rgbNear(pixelAtDesign(65, 40), kBlack));
    }
}

TEST_F(ArmatureNodeDrawing, ColourOffsetsAddToTheRegion)
{
    ArmatureNode* node = addPicture();
    node->getAnimation().play("flash");
    stepFrame();
    // Red is added everywhere; the renderer only adds, so the negative green offset drops out.
    EXPECT_TRUE(rgbNear(pixelAtDesign(45, 35), Color4B{255, 0, 255, 255}));
    EXPECT_TRUE(rgbNear(pixelAtDesign(55, 45), Color4B{255, 255, 0, 255}));
    EXPECT_TRUE(rgbNear(pixelAtDesign(65, 40), kBlack)) << "nothing outside the picture";
}

TEST_F(ArmatureNodeDrawing, SlotColourAndNodeOpacityTintTheRegion)
{
    ArmatureNode* node = addPicture();
    node->getAnimation().play("fade");
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(55, 35), Color4B{128, 128, 128, 255}, 3));
    node->setOpacity(128);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(55, 35), Color4B{64, 64, 64, 255}, 3));
}

TEST_F(ArmatureNodeDrawing, MeshTrianglesDrawOnlyTheirArea)
{
    ArmatureNode* node = addPicture();
    node->getArmature().getSlot("tri")->displayIndex = 0;
    stepFrame();
    // The triangle (100, 100), (140, 100), (100, 60) in the node's space shows the picture's
    // bottom-right quarter stretched: white.
    EXPECT_TRUE(rgbNear(pixelAtDesign(105, 95), kWhite));
    EXPECT_TRUE(rgbNear(pixelAtDesign(108, 72), kWhite));
    EXPECT_TRUE(rgbNear(pixelAtDesign(135, 65), kBlack)) << "beyond the long edge";
    EXPECT_TRUE(rgbNear(pixelAtDesign(95, 80), kBlack));
}

// The drawn pixels' extent: columns and rows with anything but the black background.
engine::Rect drawnArea(const testsupport::GLTestView& view, int width, int height)
{
    int minX = width, minY = height, maxX = -1, maxY = -1;
    const auto& pixels = view.framePixels();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &pixels[size_t(y * width + x) * 4];
            if (p[0] + p[1] + p[2] > 24) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    // Frame rows count from the top; design units from the bottom.
    return engine::Rect(float(minX), float(height - 1 - maxY), float(maxX - minX + 1), float(maxY - minY + 1));
}

TEST_F(ArmatureNodeDrawing, CharacterDrawsWhereItsBoundsSayInOneCall)
{
    Factory& factory = Factory::getInstance();
    ASSERT_TRUE(factory.loadSkeletonFile(skeletontest::fixturePath("mecha_1002_101d_show", "_ske.json")));
    ASSERT_TRUE(factory.loadTextureAtlasFile(skeletontest::fixturePath("mecha_1002_101d_show", "_tex.json")));
    ArmatureNode* node = factory.buildArmatureNode("mecha_1002_101d", "mecha_1002_101d_show");
    ASSERT_TRUE(node);
    node->setPosition(110, 10);
    node->setScale(0.25f);
    scene()->addChild(node);
    stepFrame(0.5f);
    const engine::Rect expected = node->getBoundsInParent();
    const engine::Rect drawn = drawnArea(gl(), 200, 150);
    // Regions may carry transparent margins: the picture lies inside its bounds and fills most.
    EXPECT_GE(drawn.getMinX(), expected.getMinX() - 1.5f);
    EXPECT_LE(drawn.getMaxX(), expected.getMaxX() + 1.5f);
    EXPECT_GE(drawn.getMinY(), expected.getMinY() - 1.5f);
    EXPECT_LE(drawn.getMaxY(), expected.getMaxY() + 1.5f);
    EXPECT_GT(drawn.size.width, expected.size.width * 0.9f);
    EXPECT_GT(drawn.size.height, expected.size.height * 0.9f);
    // The head's picture is centred where its bone and display transform put it.
    const Slot& head = *node->getArmature().getSlot("head");
    const Matrix toHead = node->getArmature().bones()[size_t(head.data->parent)].global *
                          Matrix::fromTransform(head.currentDisplay()->data->transform);
    const engine::Vec2 headCentre = node->convertToWorldSpace(engine::Vec2(toHead.tx, -toHead.ty));
    EXPECT_FALSE(rgbNear(pixelAtDesign(headCentre.x, headCentre.y), kBlack, 24));
    EXPECT_TRUE(rgbNear(pixelAtDesign(5, 140), kBlack));
    // The character stands on its feet: most of it above the node's position.
    EXPECT_GT(expected.getMaxY(), 10 + 80);
    EXPECT_LT(expected.getMinY(), 13);
    // All parts and the weapon's child armature come from one atlas: one draw call.
    EXPECT_EQ(engine::Director::getInstance()->getRenderer()->getDrawCallCount(), 1u);
    Factory::destroyInstance();
}

TEST_F(ArmatureNodeDrawing, ListenersGetTheirKindOfEvent)
{
    auto armature = skeletontest::buildFixtureArmature("progress_bar", "progress_bar");
    ArmatureNode* node = ArmatureNode::create(std::move(armature));
    scene()->addChild(node);
    std::vector<std::string> frames, states;
    node->setFrameEventListener([&](ArmatureNode&, const AnimationEvent& e) { frames.push_back(e.name); });
    node->setAnimationEventListener([&](ArmatureNode&, const AnimationEvent& e) {
        states.push_back(std::to_string(int(e.type)));
        // A listener may take its node off the stage.
        if (e.type == EventType::Complete)
            node->removeFromParent();
    });
    for (int i = 0; i < 40; ++i)
        stepFrame(0.125f);
    EXPECT_EQ(frames, (std::vector<std::string>{"startEvent", "middleEvent", "completeEvent"}));
    EXPECT_EQ(states, (std::vector<std::string>{std::to_string(int(EventType::Start)), std::to_string(int(EventType::Complete))}));
}

} // namespace

/*
 * Checks the manager that hands out numbered dots and rectangles given in map points and drawn
 * through the camera. Each test starts nodes by identifier, changes or ends them, renders a frame
 * and reads pixels back in layer coordinates, where y runs upwards. The layer manager, the camera
 * and the draw node manager are shared singletons, so the fixture sets up the first two before a
 * test and puts all three back afterwards.
 */
#include "FrameWork/FW_Effect/CDrawNodeMgr.h"
#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_FrameWork/CTouchLayer.h"
#include "FrameWork/FW_GameScene/CCamera.h"
#include "engine/scene/DrawNode.h"
#include "support/GLTest.h"
#include "../FW_GameScene/CameraTestWorld.h"

#include <gtest/gtest.h>

namespace {

constexpr engine::Color4F kOpaqueRed{1, 0, 0, 1};
constexpr engine::Color4F kOpaqueGreen{0, 1, 0, 1};

// The view shows 200 x 150 design units; with the camera at the map's corner a map point (x, y)
// lies at layer point (x, 150 - y).
class CDrawNodeMgrTest : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        CLayerManager::instance()->Init(scene());
        world.window = engine::Size(200, 150);
        CCamera::instance()->setWorld(&world);
        CCamera::instance()->focusLT(0, 0);
    }
    // The draw node manager goes first, while the layers holding its nodes still exist. The camera
    // returns to the corner while it still has a world, and then drops its pointer, because the
    // world is a member that dies with the fixture.
    void TearDown() override
    {
        CDrawNodeMgr::destroyInstance();
        CCamera::instance()->focusLT(0, 0);
        CCamera::instance()->setWorld(nullptr);
        CLayerManager::instance()->Destroy();
        GLTest::TearDown();
    }

    testcamera::RecordingWorld world;
    // Bound anew for each test, because TearDown destroys the instance and a reference kept longer
    // would dangle.
    CDrawNodeMgr& mgr = *CDrawNodeMgr::Instance();
};

TEST_F(CDrawNodeMgrTest, IdentifiersCountFromZeroAndNodesStandOnTheTopLayer)
{
    EXPECT_EQ(mgr.StartDrawNode(10, 10, 5, kOpaqueRed), 0);
    EXPECT_EQ(mgr.StartDrawNode(10, 10, 5, kOpaqueRed), 1);
    EXPECT_EQ(mgr.StartDrawPolyNode(10, 10, 4, 4, kOpaqueRed, 1), 2);
    engine::DrawNode* node = mgr.GetDrawNode(1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getParent(), CLayerManager::instance()->GetLayer(CDrawNodeMgr::kLayer));
    EXPECT_EQ(node->getLocalZOrder(), 0);
    EXPECT_EQ(node->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
    EXPECT_EQ(mgr.GetDrawNodeNum(), 3);
}

TEST_F(CDrawNodeMgrTest, IdentifiersAboveTheLimitRestartAtOneAndSkipThoseInUse)
{
    mgr.SetNextId(CDrawNodeMgr::kMaxId);
    // The limit itself is still a valid identifier. Only the next one passes it and restarts at 1,
    // not at the 0 of a fresh manager.
    EXPECT_EQ(mgr.StartDrawNode(0, 0, 1, kOpaqueRed), CDrawNodeMgr::kMaxId);
    EXPECT_EQ(mgr.StartDrawNode(0, 0, 1, kOpaqueRed), 1);
    mgr.SetNextId(CDrawNodeMgr::kMaxId + 1);
    EXPECT_EQ(mgr.StartDrawNode(0, 0, 1, kOpaqueRed), 2) << "1 is still drawn";
    EXPECT_EQ(mgr.GetDrawNodeNum(), 3);
}

TEST_F(CDrawNodeMgrTest, DotIsDrawnAtTheMapPointThroughTheCamera)
{
    mgr.StartDrawNode(60, 40, 10, kOpaqueRed);
    stepFrame();
    EXPECT_EQ(pixelAtDesign(60, 110), testsupport::colors::kRed);
    // This point is 6 right and 6 down of the centre, about 8.5 away and so within the radius of
    // 10. The next one is 15 away.
    EXPECT_EQ(pixelAtDesign(66, 104), testsupport::colors::kRed);
    EXPECT_EQ(pixelAtDesign(60, 125), testsupport::colors::kBlack) << "outside the radius";

    // A jump of more than the smoothing range is taken at once.
    CCamera::instance()->focusLT(400, 300);
    // The map point less the camera corner is (40, 30), which gives layer point (40, 150 - 30) =
    // (40, 120).
    const int moved = mgr.StartDrawNode(440, 330, 10, kOpaqueGreen);
    stepFrame();
    EXPECT_EQ(pixelAtDesign(40, 120), testsupport::colors::kGreen);
    mgr.EndDrawNode(moved);
    stepFrame();
    EXPECT_EQ(pixelAtDesign(40, 120), testsupport::colors::kBlack);
}

TEST_F(CDrawNodeMgrTest, RectangleHangsDownFromItsCornerAndTurnsIntoADotWhenResized)
{
    const int id = mgr.StartDrawPolyNode(20, 20, 40, 30, kOpaqueGreen, 2);
    stepFrame();
    // Map y 20..50 becomes layer y 130 down to 100, so 110 is inside and 140 is above the top
    // edge.
    EXPECT_EQ(pixelAtDesign(50, 110), testsupport::colors::kGreen) << "inside the rectangle";
    EXPECT_EQ(pixelAtDesign(50, 140), testsupport::colors::kBlack) << "above its top edge";

    // Setting a range redraws the rectangle as a dot of radius 6 around its corner, layer point
    // (20, 130). The old inside point is then far outside.
    mgr.SetDrawNodeRange(id, 6);
    stepFrame();
    EXPECT_EQ(pixelAtDesign(50, 110), testsupport::colors::kBlack);
    EXPECT_EQ(pixelAtDesign(21, 129), testsupport::colors::kGreen) << "a dot at the stored point";
}

TEST_F(CDrawNodeMgrTest, InfoRangeColourAndPositionRedrawTheNode)
{
    const int id = mgr.StartDrawNode(30, 30, 5, kOpaqueRed);
    mgr.SetDrawNodeInfo(id, 100, 50, 12);
    stepFrame();
    EXPECT_EQ(pixelAtDesign(30, 120), testsupport::colors::kBlack);
    // The new centre is (100, 100). This point is 10 to its right, which the old radius of 5 would
    // not reach.
    EXPECT_EQ(pixelAtDesign(110, 100), testsupport::colors::kRed) << "radius 12 at the new point";

    mgr.SetDrawNodeColor(id, kOpaqueGreen);
    mgr.SetDrawNodePos(id, 150, 100);
    stepFrame();
    EXPECT_EQ(pixelAtDesign(100, 100), testsupport::colors::kBlack);
    // The centre is now (150, 50), and the hit 10 to its right shows that radius 12 survived the
    // changes of colour and position.
    EXPECT_EQ(pixelAtDesign(160, 50), testsupport::colors::kGreen);
}

TEST_F(CDrawNodeMgrTest, EndedAndUnknownIdentifiersAreIgnored)
{
    const int a = mgr.StartDrawNode(30, 30, 5, kOpaqueRed);
    const int b = mgr.StartDrawNode(60, 30, 5, kOpaqueRed);
    mgr.EndDrawNode(a);
    // Ending twice must do no harm, nor must a setter with an ended or unknown identifier; none of
    // them may touch the node of b.
    mgr.EndDrawNode(a);
    mgr.SetDrawNodeInfo(a, 1, 1, 1);
    mgr.SetDrawNodeRange(77, 1);
    mgr.SetDrawNodeColor(77, kOpaqueGreen);
    mgr.SetDrawNodePos(77, 1, 1);
    EXPECT_FALSE(mgr.HasDrawNode(a));
    EXPECT_TRUE(mgr.HasDrawNode(b));
    mgr.ClearAllDrawNode();
    EXPECT_EQ(mgr.GetDrawNodeNum(), 0);
    EXPECT_EQ(CLayerManager::instance()->GetLayer(CDrawNodeMgr::kLayer)->getChildrenCount(), 0u);
    // Identifiers 0 and 1 were used, and clearing the nodes does not set the counter back.
    EXPECT_EQ(mgr.StartDrawNode(1, 1, 1, kOpaqueRed), 2) << "identifiers are not reused";
}

TEST_F(CDrawNodeMgrTest, LayersTornDownFirstLeaveNothingToCrash)
{
    mgr.StartDrawNode(30, 30, 5, kOpaqueRed);
    // The layers go while the manager still lists a node on one of them. TearDown destroys the
    // layers a second time, so Destroy has to bear repeated calls.
    CLayerManager::instance()->Destroy();
    mgr.ClearAllDrawNode();
    EXPECT_EQ(mgr.GetDrawNodeNum(), 0);
}

} // namespace

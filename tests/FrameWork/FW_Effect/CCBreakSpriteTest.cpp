#include "BreakFixture.h"

#include "FrameWork/FW_Effect/BreakMesh.h"
#include "FrameWork/FW_Effect/src/seCustomVB.h"
#include "engine/base/Log.h"
#include "engine/renderer/GLProgramCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using se::CCBreakSprite;
using se::breakEffect::CIDQuad;

class CCBreakSpriteTest : public BreakFixture {
protected:
    // A 300 x 300 picture with its lower-left corner at the scene's origin, so the parent's space is
    // the sprite's own (the 150-unit view is lower than the picture: no scaling).
    CCBreakSprite* square()
    {
        return addSprite(testsupport::makeSolidTexture(300, 300, testsupport::colors::kRed), {0, 0}, {0, 0});
    }
    static size_t undividedCount(const CCBreakSprite& sprite)
    {
        size_t n = 0;
        for (const CIDQuad& q : sprite.getQuads())
            n += q.divided ? 0 : 1;
        return n;
    }
};

} // namespace

TEST_F(CCBreakSpriteTest, StartsWholeWithItsTextureAndBuffers)
{
    CCBreakSprite* sprite = square();
    EXPECT_EQ(sprite->getState(), CCBreakSprite::kStateWhole);
    EXPECT_EQ(sprite->getContentSize(), engine::Size(300, 300));
    EXPECT_EQ(sprite->getTextureRect(), engine::Rect(0, 0, 300, 300));
    EXPECT_FLOAT_EQ(sprite->getGridStep(), 150);
    EXPECT_FLOAT_EQ(sprite->getMinHalfSize(), 30);
    ASSERT_NE(sprite->getTriBuffer(), nullptr);
    ASSERT_NE(sprite->getWireBuffer(), nullptr);
    EXPECT_NE(sprite->getTriMesh(), nullptr);
    EXPECT_NE(sprite->getWireMesh(), nullptr);
    EXPECT_EQ(sprite->getTriBuffer()->getBlendFunc(), (engine::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(sprite->getTriBuffer()->getGLProgram(),
              engine::GLProgramCache::getInstance()->getGLProgram("ShaderPositionTextureUVFix"));
}

TEST_F(CCBreakSpriteTest, ANullTextureCreatesNothing)
{
    auto* sprite = new CCBreakSprite();
    EXPECT_FALSE(sprite->initWithTextrue(nullptr));
    EXPECT_EQ(sprite->getTriBuffer(), nullptr);
    EXPECT_EQ(sprite->getTriMesh(), nullptr);
    sprite->release();
}

// The grid runs one step beyond the picture on every side: rows from y = h + 150 down to -150,
// columns from x = -150 while x <= w + 300.
TEST_F(CCBreakSpriteTest, AFarBreakPointSplitsNothingAndEveryGridQuadGivesTwoPieces)
{
    struct Case {
        int w, h, rows, cols;
    };
    for (const Case& c : {Case{300, 300, 5, 6}, Case{200, 150, 4, 5}, Case{149, 301, 5, 4}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        CCBreakSprite* sprite = addSprite(testsupport::makeSolidTexture(c.w, c.h, testsupport::colors::kRed), {0, 0},
                                          {0, 0});
        sprite->doBreak({5000, 5000});
        EXPECT_EQ(sprite->getState(), CCBreakSprite::kStateBroken);
        EXPECT_EQ(sprite->getPointRows(), c.rows);
        EXPECT_EQ(sprite->getPointCols(), c.cols);
        EXPECT_EQ(sprite->getQuadRows(), c.rows - 1);
        EXPECT_EQ(sprite->getQuadCols(), c.cols - 1);
        const size_t quads = size_t((c.rows - 1) * (c.cols - 1));
        EXPECT_EQ(sprite->getPoints().size(), size_t(c.rows * c.cols));
        EXPECT_EQ(sprite->getQuads().size(), quads);
        ASSERT_EQ(sprite->getTris().size(), 2 * quads);
        EXPECT_EQ(sprite->getTriMesh()->vertices.size(), 6 * quads);
        EXPECT_EQ(sprite->getTriMesh()->triangles.size(), 2 * quads);
        EXPECT_EQ(sprite->getWireMesh()->vertices.size(), 12 * quads);
        EXPECT_EQ(sprite->getWireMesh()->lines.size(), 6 * quads);
        EXPECT_EQ(sprite->getTriBuffer()->getIndexCount(), int(6 * quads));
        EXPECT_EQ(sprite->getWireBuffer()->getIndexCount(), int(12 * quads));
        EXPECT_EQ(sprite->getTriBuffer()->getPosFloatCount(), int(12 * quads));
        EXPECT_EQ(sprite->getWireBuffer()->getColorFloatCount(), int(48 * quads));
        // The second quad of the top row: corners 1, 2, 1 + C, 2 + C.
        const CIDQuad& q = sprite->getQuads()[1];
        EXPECT_EQ(q.tl, 1);
        EXPECT_EQ(q.tr, 2);
        EXPECT_EQ(q.bl, 1 + c.cols);
        EXPECT_EQ(q.br, 2 + c.cols);
        EXPECT_EQ(q.left, -1);
        EXPECT_EQ(q.bottom, -1);
    }
}

TEST_F(CCBreakSpriteTest, EveryGridPointIsJitteredByAQuarterOfItsSmallestQuad)
{
    CCBreakSprite* sprite = square();
    sprite->doBreak({5000, 5000});
    const auto& points = sprite->getPoints();
    const int cols = sprite->getPointCols();
    for (int i = 0; i < sprite->getPointRows(); ++i)
        for (int j = 0; j < cols; ++j) {
            const engine::Vec2 grid(-150.0f + 150.0f * float(j), 450.0f - 150.0f * float(i));
            EXPECT_NEAR(points[size_t(i * cols + j)].distance(grid), 150 * 0.25f, 1e-3) << i << "," << j;
        }
}

// Break point (-275, 575): within 300 of the top-left quad's centre (-75, 375) only, and at least
// 150 from each of its children's centres, so exactly that quad splits, once:
// left (-150, 375) = 30, top (-75, 450) = 31, right (0, 375) = 32, bottom (-75, 300) = 33,
// centre = 34. Quad 1 (its right neighbour) finds 32 on its left edge, quad 5 (below it) finds 33 on
// its top edge. Pieces: 19 whole grid quads and 4 children give 2 each; quads 1 and 5 each get a
// centre point and 5 pieces.
TEST_F(CCBreakSpriteTest, OneSplitQuadLeavesItsPointsOnTheNeighboursEdges)
{
    CCBreakSprite* sprite = square();
    sprite->doBreak({-275, 575});
    const auto& quads = sprite->getQuads();
    ASSERT_EQ(quads.size(), 24u);
    EXPECT_TRUE(quads[0].divided);
    EXPECT_EQ(undividedCount(*sprite), 23u);
    const CIDQuad& topLeftChild = quads[20];
    EXPECT_EQ(topLeftChild.tl, 0);
    EXPECT_EQ(topLeftChild.tr, 31);
    EXPECT_EQ(topLeftChild.bl, 30);
    EXPECT_EQ(topLeftChild.br, 34);
    const CIDQuad& lastChild = quads[23];
    EXPECT_EQ(lastChild.tl, 34);
    EXPECT_EQ(lastChild.tr, 32);
    EXPECT_EQ(lastChild.bl, 33);
    EXPECT_EQ(lastChild.br, 7);
    EXPECT_EQ(quads[1].left, 32);
    EXPECT_EQ(quads[1].right, -1);
    EXPECT_EQ(quads[5].top, 33);
    EXPECT_EQ(quads[5].left, -1);
    for (size_t i : {2u, 6u, 20u, 23u})
        EXPECT_TRUE(quads[i].left < 0 && quads[i].right < 0 && quads[i].top < 0 && quads[i].bottom < 0) << i;
    EXPECT_EQ(sprite->getPoints().size(), 37u);
    EXPECT_EQ(sprite->getTris().size(), 52u);
    EXPECT_EQ(sprite->getWireMesh()->lines.size(), 156u);
}

// Break point (75, 75), the centre of the grid quad from (0, 150) to (150, 0). Nine grid quads have
// their centre closer than 300 (the 3 x 3 block around it) and split; of their 36 children the 12
// closer than 150 split again, into 48 quads 37.5 wide, and no further (18.75 is below the minimum
// half size). 21 divided of 104 quads; 18 undivided quads carry a neighbour's point on an edge.
TEST_F(CCBreakSpriteTest, QuadsShrinkTowardsTheBreakPointDownToAQuarterOfTheGridStep)
{
    CCBreakSprite* sprite = square();
    sprite->doBreak({75, 75});
    const auto& quads = sprite->getQuads();
    EXPECT_EQ(quads.size(), 104u);
    EXPECT_EQ(undividedCount(*sprite), 83u);
    size_t withEdgePoints = 0, pieces = 0;
    for (const CIDQuad& q : quads) {
        if (q.divided)
            continue;
        const int onEdges = (q.left >= 0) + (q.right >= 0) + (q.top >= 0) + (q.bottom >= 0);
        withEdgePoints += onEdges > 0 ? 1 : 0;
        pieces += onEdges > 0 ? size_t(4 + onEdges) : 2u;
    }
    EXPECT_EQ(withEdgePoints, 18u);
    EXPECT_EQ(sprite->getTris().size(), pieces);
    EXPECT_EQ(sprite->getTris().size(), 224u);
    EXPECT_EQ(sprite->getPoints().size(), 125u) << "30 grid points, 77 from splitting, 18 centres";
}

TEST_F(CCBreakSpriteTest, EveryPieceIsCounterClockwiseSoItsCracksShadeByTheirOutwardNormal)
{
    CCBreakSprite* sprite = square();
    sprite->doBreak({75, 75});
    const se::Cmesh& mesh = *sprite->getTriMesh();
    for (const se::CIDTriangle& t : mesh.triangles) {
        const engine::Vec2 a = se::v2Toccp(mesh.vertices[t.a]), b = se::v2Toccp(mesh.vertices[t.b]),
                           c = se::v2Toccp(mesh.vertices[t.c]);
        EXPECT_GE((b - a).cross(c - a), 0) << t.a;
    }
    const se::CmeshWire& wire = *sprite->getWireMesh();
    for (const se::CIDLine& line : wire.lines) {
        const engine::Vec2 n =
            (se::v2Toccp(wire.vertices[line.b]) - se::v2Toccp(wire.vertices[line.a])).normalized().getRightNormal();
        const float k1 = n.dot({-0.70710677f, 0.70710677f}) * 3, k2 = n.dot({0.70710677f, 0.70710677f}) * 1.5f;
        const float shade = std::max(k1 > 0 ? k1 + 0.5f : 0.5f, k2 > 0 ? k2 + 0.5f : 0.5f);
        for (uint16_t v : {line.a, line.b}) {
            EXPECT_FLOAT_EQ(wire.colors[v].r, shade);
            EXPECT_FLOAT_EQ(wire.colors[v].b, shade);
            EXPECT_FLOAT_EQ(wire.colors[v].a, 1);
        }
    }
    for (const se::Cv4& c : mesh.colors)
        EXPECT_TRUE(c.r == 1 && c.g == 1 && c.b == 1 && c.a == 1) << "pieces stay untinted";
}

// Texture coordinates name where a vertex sits in the picture; positions are world coordinates.
// A picture at least as tall as the view keeps its size, and its mesh covers the world rectangle
// (px - w / 2, py - h) .. (px + w / 2, py) whatever the anchor. A lower picture is scaled to the
// view's height and shifted by the offsets of the scale.
TEST_F(CCBreakSpriteTest, TheMeshLiesInWorldCoordinatesWhereThePictureIs)
{
    struct Case {
        int w, h;
        engine::Vec2 anchor, position;
        float scale;
        engine::Vec2 origin;
    };
    // Scaled case: s = 150 / 100; offX = trunc(200 * 0.5 * 0.5 / 1.5) = 33, offY = trunc(25) = 25;
    // dx = ((100 - 33) - 50) * 1.5 = 25.5, dy = (25 + 100) - 150 = -25.
    for (const Case& c : {Case{300, 300, {0, 0}, {0, 0}, 1, {-150, -300}},
                          Case{120, 160, {0.5f, 1}, {90, 140}, 1, {30, -20}},
                          Case{100, 100, {0.5f, 1}, {100, 100}, 1.5f, {25.5f, -25}}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        CCBreakSprite* sprite =
            addSprite(testsupport::makeSolidTexture(c.w, c.h, testsupport::colors::kRed), c.anchor, c.position);
        sprite->doBreak({5000, 5000});
        const float wS = float(c.w) * c.scale, hS = float(c.h) * c.scale;
        EXPECT_EQ(sprite->getContentSize(), engine::Size(wS, hS));
        const se::Cmesh& mesh = *sprite->getTriMesh();
        ASSERT_FALSE(mesh.vertices.empty());
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            const se::Cv2 uv = mesh.texCoords[i];
            EXPECT_NEAR(mesh.vertices[i].x, c.origin.x + uv.x * wS, 1e-2);
            EXPECT_NEAR(mesh.vertices[i].y, c.origin.y + (1 - uv.y) * hS, 1e-2);
        }
    }
}

// The break point converts into the sprite after the scaling: in the 100 x 100 sprite scaled to
// 150 x 150 (anchor (0.5, 1) at (100, 100): origin (25, -50)), (100, 25) is (75, 75), the centre of
// a grid quad. As in the 300 x 300 case the 3 x 3 grid quads around it split (9) and 12 of their
// children again: 12 + 4 x 21 quads.
TEST_F(CCBreakSpriteTest, TheBreakPointIsTakenInTheScaledSprite)
{
    CCBreakSprite* sprite =
        addSprite(testsupport::makeSolidTexture(100, 100, testsupport::colors::kRed), {0.5f, 1}, {100, 100});
    sprite->doBreak({100, 25});
    EXPECT_EQ(sprite->getBreakPoint(), engine::Vec2(100, 25)) << "kept as given";
    EXPECT_EQ(sprite->getPointRows(), 4);
    EXPECT_EQ(sprite->getPointCols(), 5);
    EXPECT_EQ(sprite->getQuads().size(), 96u);
    EXPECT_EQ(undividedCount(*sprite), 75u);
    EXPECT_EQ(sprite->getTris().size(), 199u);
}

TEST_F(CCBreakSpriteTest, NothingBreaksWithoutAPicture)
{
    engine::LogCapture log;
    CCBreakSprite* zero = square();
    zero->setContentSize(engine::Size(0, 0));
    zero->doBreak({10, 10});
    EXPECT_EQ(zero->getState(), CCBreakSprite::kStateWhole);
    EXPECT_TRUE(zero->getTris().empty());
    zero->doFalloff(0.5f, 3);
    EXPECT_EQ(zero->getNumberOfRunningActions(), 0u);

    auto* bare = new CCBreakSprite();
    ASSERT_TRUE(bare->init());
    bare->doBreak({10, 10});
    EXPECT_EQ(bare->getState(), CCBreakSprite::kStateWhole);
    EXPECT_TRUE(bare->getPoints().empty());
    bare->release();
}

// 16-bit indices: a picture so large that its grid alone needs more pieces than the wire mesh can
// address stays whole instead of drawing wrapped indices.
TEST_F(CCBreakSpriteTest, APictureTooLargeForSixteenBitIndicesStaysWhole)
{
    engine::LogCapture log;
    CCBreakSprite* sprite = square();
    sprite->setContentSize(engine::Size(16000, 16000));
    sprite->doBreak({100, 100});
    EXPECT_EQ(sprite->getState(), CCBreakSprite::kStateWhole);
    EXPECT_TRUE(sprite->getPoints().empty());
    EXPECT_TRUE(sprite->getTris().empty());
    EXPECT_EQ(sprite->getContentSize(), engine::Size(16000, 16000));
    EXPECT_TRUE(log.contains("<CCBreakSprite>doBreak"));
    sprite->setContentSize(engine::Size(300, 300));
    sprite->doBreak({100, 100});
    EXPECT_EQ(sprite->getState(), CCBreakSprite::kStateBroken) << "a usable size breaks again";
}

TEST_F(CCBreakSpriteTest, FalloffRunsOnceAndOnlyFromTheBrokenState)
{
    CCBreakSprite* sprite = square();
    sprite->doFalloff(0.5f, 3);
    EXPECT_EQ(sprite->getState(), CCBreakSprite::kStateWhole);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
    sprite->doBreak({75, 75});
    sprite->doFalloff(0.5f, 3);
    EXPECT_EQ(sprite->getState(), CCBreakSprite::kStateFalling);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 1u);
    sprite->doFalloff(0.5f, 3);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 1u) << "a second fall never starts";

    sprite->reSet();
    EXPECT_EQ(sprite->getState(), CCBreakSprite::kStateWhole);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
    EXPECT_TRUE(sprite->getTris().empty());
    EXPECT_TRUE(sprite->getWireMesh()->vertices.empty());
    EXPECT_EQ(sprite->getPointRows(), 0);
    EXPECT_EQ(sprite->getQuadCols(), 0);
}

// Delays spread the pieces' values (area^1.5 with a random sixth either way) over lo .. hi and add
// a second for every 960 units of |x| of the first vertex.
TEST_F(CCBreakSpriteTest, LargerPiecesAndPiecesFurtherFromZeroFallLater)
{
    CCBreakSprite* sprite = square();
    sprite->doBreak({75, 75});
    sprite->generateDelayTimeForTris(0.2f, 0.7f);
    const auto& tris = sprite->getTris();
    float lowest = 1e9f, highest = -1e9f;
    for (const auto& t : tris) {
        EXPECT_FLOAT_EQ(t.hFactor, t.pos[0].x / 960 * 50);
        const float spread = t.delay - std::fabs(t.pos[0].x / 960);
        EXPECT_GE(spread, 0.2f - 1e-5f);
        EXPECT_LE(spread, 0.7f + 1e-5f);
        lowest = std::min(lowest, spread);
        highest = std::max(highest, spread);
    }
    EXPECT_NEAR(lowest, 0.2f, 1e-5);
    EXPECT_NEAR(highest, 0.7f, 1e-5);
    const auto area = [](const se::breakEffect::CTri& t) { return se::calculateTriangleArea(t.pos[0], t.pos[1], t.pos[2]); };
    const auto spreadOf = [](const se::breakEffect::CTri& t) { return t.delay - std::fabs(t.pos[0].x / 960); };
    size_t compared = 0;
    for (const auto& a : tris)
        for (const auto& b : tris)
            // (7/6 / 5/6)^1.5 = 1.66: the random part cannot reorder pieces whose areas differ by 1.4.
            if (area(a) > 1.4f * area(b)) {
                EXPECT_GT(spreadOf(a), spreadOf(b));
                ++compared;
            }
    EXPECT_GT(compared, 100u);
}

// The fall integrates gravity per step for pieces whose delay lies strictly below the elapsed
// time: the speed first, then the move.
TEST_F(CCBreakSpriteTest, PiecesFallUnderGravityOnlyAfterTheirDelay)
{
    CCBreakSprite* sprite = square();
    sprite->doBreak({5000, 5000});
    sprite->generateDelayTimeForTris(0, 0.5f);
    const auto start = sprite->getTris();
    // One piece's delay exactly as the elapsed time: it waits.
    const float delay = start[7].delay;
    sprite->updateBreakAction(delay, 0.1f, -1000);
    EXPECT_FLOAT_EQ(sprite->getTris()[7].pos[0].y, start[7].pos[0].y);
    EXPECT_FLOAT_EQ(sprite->getTris()[7].fallSpeed, 0);
    sprite->updateBreakAction(delay + 0.1f, 0.1f, -1000);
    EXPECT_FLOAT_EQ(sprite->getTris()[7].fallSpeed, -100);
    EXPECT_NEAR(sprite->getTris()[7].pos[2].y, start[7].pos[2].y - 10, 1e-3);
    sprite->updateBreakAction(delay + 0.2f, 0.1f, -1000);
    EXPECT_NEAR(sprite->getTris()[7].pos[1].y, start[7].pos[1].y - 30, 1e-3);
    EXPECT_NEAR(sprite->getTris()[7].pos[1].x, start[7].pos[1].x, 1e-6) << "straight down";
    // The meshes follow: triangle vertex 3i + k and wire vertices 6i .. 6i + 5 as 0, 1, 1, 2, 2, 0.
    const auto& tri = sprite->getTris()[7];
    EXPECT_FLOAT_EQ(sprite->getTriMesh()->vertices[21 + 1].y, tri.pos[1].y);
    EXPECT_FLOAT_EQ(sprite->getWireMesh()->vertices[42 + 5].y, tri.pos[0].y);
    EXPECT_FLOAT_EQ(sprite->getWireMesh()->vertices[42 + 3].y, tri.pos[2].y);
}

TEST_F(CCBreakSpriteTest, TheFallActionDrivesThePiecesByElapsedTimeAndThenTheyRest)
{
    CCBreakSprite* sprite = square();
    sprite->doBreak({75, 75});
    sprite->doFalloff(0.5f, 3);
    ASSERT_EQ(sprite->getState(), CCBreakSprite::kStateFalling);
    const auto start = sprite->getTris();
    constexpr float dt = 0.25f;
    for (int frame = 0; frame < 12; ++frame)
        stepFrame(dt);
    const auto& tris = sprite->getTris();
    for (size_t i = 0; i < tris.size(); ++i) {
        // Steps end at 0.25, 0.5, ... 3.0 s; the piece moves in those strictly after its delay.
        float speed = 0, drop = 0;
        for (int k = 1; k <= 12; ++k)
            if (start[i].delay < k * dt) {
                speed += -1000 * dt;
                drop += speed * dt;
            }
        ASSERT_NEAR(tris[i].pos[0].y - start[i].pos[0].y, drop, 0.05f) << "piece " << i;
    }
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
    const auto rested = sprite->getTris();
    stepFrame(dt);
    EXPECT_FLOAT_EQ(sprite->getTris()[0].pos[0].y, rested[0].pos[0].y) << "after the fall the pieces stay";
    EXPECT_EQ(sprite->getState(), CCBreakSprite::kStateFalling);
}

TEST_F(CCBreakSpriteTest, TheGravityOfTheActionIsItsOwn)
{
    auto* action = se::breakEffect::CFallOffAction::create(2, -250);
    EXPECT_FLOAT_EQ(action->getDuration(), 2);
    EXPECT_FLOAT_EQ(action->getGravity(), -250);
    CCBreakSprite* sprite = square();
    sprite->doBreak({5000, 5000});
    sprite->generateDelayTimeForTris(0, 0);
    const auto start = sprite->getTris();
    sprite->runAction(action);
    EXPECT_EQ(sprite->getState(), CCBreakSprite::kStateFalling);
    stepFrame(1);
    stepFrame(1);
    // Delay |x| / 960 < 1 for pieces starting left of x = 960: both steps move them.
    EXPECT_NEAR(sprite->getTris()[0].pos[0].y - start[0].pos[0].y, -250 * 1 - 500 * 1, 0.05f);
}

TEST_F(CCBreakSpriteTest, DestroyingTheSpriteDeletesItsGLBuffers)
{
    auto* sprite = new CCBreakSprite();
    ASSERT_TRUE(sprite->initWithTextrue(testsupport::makeSolidTexture(300, 300, testsupport::colors::kRed)));
    sprite->doBreak({75, 75});
    const GLuint names[] = {sprite->getTriBuffer()->getPositionBuffer(), sprite->getTriBuffer()->getIndexBuffer(),
                            sprite->getWireBuffer()->getColorBuffer(), sprite->getWireBuffer()->getTexCoordBuffer()};
    for (GLuint name : names)
        ASSERT_TRUE(glIsBuffer(name)) << name;
    sprite->release();
    engine::AutoreleasePool::getInstance().clear();
    for (GLuint name : names)
        EXPECT_FALSE(glIsBuffer(name)) << name;
}

TEST_F(CCBreakSpriteTest, TheFallActionLeavesOtherNodesAlone)
{
    engine::Node* node = engine::Node::create();
    scene()->addChild(node);
    node->runAction(se::breakEffect::CFallOffAction::create(0.2f, -1000));
    stepFrame(0.1f);
    stepFrame(0.1f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u) << "ran its time without a sprite to move";
}

/*
 * Checks the triangle and vector helpers behind the breaking effect, and one static point lookup
 * of the sprite, against numbers worked out by hand. The tests pass values straight in and share
 * no state, so their order does not matter. The inset tests go from a roomy triangle through one
 * exactly as thin as the inset to degenerate ones, where the result must shrink to a single finite
 * point.
 */
#include "FrameWork/FW_Effect/BreakGeometry.h"
#include "FrameWork/FW_Effect/BreakSprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using se::Cv2;

// Distance of p from the line through a and b, positive on the left (inside a counter-clockwise
// triangle).
float insideDistance(const Cv2& p, const Cv2& a, const Cv2& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    // The cross product of the edge and the vector from a to p, divided by the edge length, is the
    // signed distance. For a (0, 0), b (2, 0), p (0, 1) it is 1 * 2 / 2 = 1. a and b must differ,
    // or the division is by zero.
    return ((p.y - a.y) * dx - (p.x - a.x) * dy) / std::sqrt(dx * dx + dy * dy);
}

} // namespace

TEST(BreakGeometryTest, AreaAndInradiusOfARightTriangle)
{
    // Legs 3 and 4, hypotenuse 5: area 6, inradius (3 + 4 - 5) / 2 = 1.
    const Cv2 a{0, 0}, b{4, 0}, c{0, 3};
    EXPECT_FLOAT_EQ(se::calculateTriangleArea(a, b, c), 6);
    EXPECT_FLOAT_EQ(se::calculateTriangleArea(a, c, b), 6) << "orientation does not matter";
    EXPECT_NEAR(se::calculateIncircleR2(a, b, c), 1, 1e-5);
    EXPECT_FLOAT_EQ(se::calculateIncircleR2(a, a, a), 0) << "a point has no inside";
    EXPECT_FLOAT_EQ(se::calculateIncircleR2(a, b, Cv2{8, 0}), 0) << "collinear";
}

TEST(BreakGeometryTest, SmallerTriangleMovesEveryEdgeInwardsByTheInset)
{
    const Cv2 a{0, 0}, b{60, 0}, c{10, 40};
    const auto s = se::makeTriangleSmaller(a, b, c, 1.0f);
    const Cv2 tri[3] = {a, b, c};
    for (int edge = 0; edge < 3; ++edge) {
        const Cv2& from = tri[edge];
        const Cv2& to = tri[(edge + 1) % 3];
        // The new edge between the matching new vertices lies one unit inside the old one.
        EXPECT_NEAR(insideDistance(s[size_t(edge)], from, to), 1, 1e-3) << "edge " << edge;
        // Checking both ends of the new edge proves it parallel to the old one; one end alone
        // could be right by chance.
        EXPECT_NEAR(insideDistance(s[size_t(edge + 1) % 3], from, to), 1, 1e-3) << "edge " << edge;
    }
}

TEST(BreakGeometryTest, ATriangleThinnerThanTheInsetCollapsesToItsIncentre)
{
    // Inradius exactly 1 (legs 3, 4): incentre at (1, 1).
    const auto exact = se::makeTriangleSmaller({0, 0}, {4, 0}, {0, 3}, 1.0f);
    for (const Cv2& p : exact) {
        EXPECT_NEAR(p.x, 1, 1e-3);
        EXPECT_NEAR(p.y, 1, 1e-3);
    }
    // Area 50 and a perimeter of about 200 give an inradius of about 0.5, less than the inset of
    // 1, so all three vertices must meet near (50, 0.5).
    const auto thin = se::makeTriangleSmaller({0, 0}, {100, 0}, {50, 1}, 1.0f);
    EXPECT_FLOAT_EQ(thin[0].x, thin[1].x);
    EXPECT_FLOAT_EQ(thin[1].y, thin[2].y);
    EXPECT_NEAR(thin[0].x, 50, 0.5);
    EXPECT_GT(thin[0].y, 0);
    EXPECT_LT(thin[0].y, 1);
}

TEST(BreakGeometryTest, ADegenerateTriangleCollapsesToAPointInsteadOfNaN)
{
    for (const auto& tri : {std::array<Cv2, 3>{Cv2{5, 5}, Cv2{5, 5}, Cv2{5, 5}},
                            std::array<Cv2, 3>{Cv2{0, 0}, Cv2{10, 0}, Cv2{20, 0}},
                            std::array<Cv2, 3>{Cv2{0, 0}, Cv2{0, 0}, Cv2{20, 0}}}) {
        const auto s = se::makeTriangleSmaller(tri[0], tri[1], tri[2], 1.0f);
        for (const Cv2& p : s) {
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
            // Exact equality, not a tolerance: the vertices must be the same point.
            EXPECT_EQ(p.x, s[0].x);
            EXPECT_EQ(p.y, s[0].y);
        }
    }
}

TEST(BreakGeometryTest, SmallHelpers)
{
    const Cv2 n = se::getRightNormal({1, 0});
    EXPECT_FLOAT_EQ(n.x, 0);
    EXPECT_FLOAT_EQ(n.y, -1);
    const Cv2 v = se::ccpTov2(engine::Vec2(3, -4));
    EXPECT_EQ(se::v2Toccp(v), engine::Vec2(3, -4));
    EXPECT_TRUE(se::isPointEqual({1, 1}, {1.00005f, 0.99995f}, 0.0001f));
    EXPECT_FALSE(se::isPointEqual({1, 1}, {1.0002f, 1}, 0.0001f));
    srand48(7);
    for (int i = 0; i < 100; ++i) {
        const float r = se::random01();
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 1);
    }
}

TEST(BreakGeometryTest, PointLookupSearchesOnlyItsRange)
{
    const std::vector<engine::Vec2> points{{0, 0}, {5, 5}, {1, 1}, {5, 5}};
    using S = se::CCBreakSprite;
    struct Case {
        int from, to, expected;
    };
    // The target sits at indices 1 and 3. Both ends of the range count, the first match wins, and
    // bounds outside the list are clipped: 3..100 still finds 3, while 4..9 holds nothing.
    for (const Case& c : {Case{0, 3, 1}, Case{2, 3, 3}, Case{2, 2, -1}, Case{4, 9, -1}, Case{3, 100, 3},
                          Case{-5, 1, 1}}) {
        EXPECT_EQ(S::getPointInRangeEqualsToTargetPoint({5, 5}, points, c.from, c.to, 0.0001f), c.expected)
            << c.from << ".." << c.to;
    }
    EXPECT_EQ(S::getPointInRangeEqualsToTargetPoint({5, 5}, {}, 0, 0, 0.0001f), -1) << "empty list";
}

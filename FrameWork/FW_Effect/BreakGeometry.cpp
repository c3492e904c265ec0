/*
 * Plane geometry for cutting a picture into pieces: conversions between two vector types, measures
 * of a triangle, and an inset that pulls its edges inwards. makeTriangleSmaller compares the
 * squared inradius with the inset before insetVertex moves the corners, so no corner is sent past
 * the incentre.
 */
#include "FrameWork/FW_Effect/BreakGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace se {

namespace {

using engine::Vec2;

// The vertex t moved along its angle's bisector so that both of its edges lie inset further in. A
// degenerate corner (a zero edge or a straight angle) keeps its place rather than turning NaN.
Vec2 insetVertex(Vec2 t, Vec2 u, Vec2 z, float inset)
{
    const Vec2 e1 = (u - t).normalized();
    const Vec2 e2 = (z - t).normalized();
    const Vec2 bisector = (e1 + e2).normalized();
    // Half-angle formula: the dot product is the cosine of the corner. A right angle gives 0.707,
    // so an inset of 1 moves the vertex 1.414 along the bisector.
    const float sinHalf = std::sqrt(std::max(0.0f, (1 - e1.dot(e2)) * 0.5f));
    if (sinHalf <= 0)
        return t;
    return t + bisector * (inset / sinHalf);
}

} // namespace

Cv2 ccpTov2(const engine::Vec2& p) { return {p.x, p.y}; }

engine::Vec2 v2Toccp(const Cv2& v) { return {v.x, v.y}; }

bool isPointEqual(const engine::Vec2& a, const engine::Vec2& b, float eps)
{
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps;
}

float calculateTriangleArea(const Cv2& a, const Cv2& b, const Cv2& c)
{
    return std::fabs(a.x * b.y + b.x * c.y + c.x * a.y - a.x * c.y - b.x * a.y - c.x * b.y) * 0.5f;
}

float calculateIncircleR2(const Cv2& a, const Cv2& b, const Cv2& c)
{
    const float p = v2Toccp(a).distance(v2Toccp(b));
    const float q = v2Toccp(b).distance(v2Toccp(c));
    const float r = v2Toccp(c).distance(v2Toccp(a));
    const float perimeter = p + q + r;
    if (perimeter <= 0)
        return 0;
    // Heron's formula divided by the half perimeter, squared: sides 3, 4, 5 give 6 * 4 * 2 / 48 =
    // 1. The max absorbs a product that rounding turns negative.
    return std::max(0.0f, (q + r - p) * (p + r - q) * (p + q - r) / (4 * perimeter));
}

float random01() { return float(double(lrand48()) / 2147483647.0); }

Cv2 getRightNormal(const Cv2& v) { return {v.y, -v.x}; }

std::array<Cv2, 3> makeTriangleSmaller(const Cv2& a, const Cv2& b, const Cv2& c, float inset)
{
    const float r2 = calculateIncircleR2(a, b, c);
    const Vec2 pa = v2Toccp(a), pb = v2Toccp(b), pc = v2Toccp(c);
    if (r2 <= inset * inset) {
        // With the inradius itself as inset, each corner would land on the incentre, so one is
        // enough.
        const Cv2 incentre = ccpTov2(insetVertex(pa, pb, pc, std::sqrt(r2)));
        return {incentre, incentre, incentre};
    }
    return {ccpTov2(insetVertex(pa, pb, pc, inset)), ccpTov2(insetVertex(pb, pc, pa, inset)),
            ccpTov2(insetVertex(pc, pa, pb, inset))};
}

} // namespace se

#pragma once
// Small value types and plane geometry of the break effect: vertices, colours, index records,
// triangle area and inradius, and the inset that opens the cracks between pieces.

#include "engine/base/Geometry.h"

#include <array>
#include <cstdint>

namespace se {

struct Cv2 {
    float x = 0, y = 0;
};

// Red, green, blue, alpha from 0 to 1.
struct Cv4 {
    float r = 0, g = 0, b = 0, a = 0;
};

// Vertex indices as the GL draws them (unsigned shorts).
struct CIDTriangle {
    uint16_t a = 0, b = 0, c = 0;
};

struct CIDLine {
    uint16_t a = 0, b = 0;
};

Cv2 ccpTov2(const engine::Vec2& p);
engine::Vec2 v2Toccp(const Cv2& v);

// Both coordinates differ by less than eps.
bool isPointEqual(const engine::Vec2& a, const engine::Vec2& b, float eps);
float calculateTriangleArea(const Cv2& a, const Cv2& b, const Cv2& c);
// The squared radius of the inscribed circle; 0 for a degenerate triangle.
float calculateIncircleR2(const Cv2& a, const Cv2& b, const Cv2& c);
// lrand48() scaled to 0 .. 1.
float random01();
// The vector turned a quarter clockwise (y upwards): the outward normal of a counter-clockwise edge.
Cv2 getRightNormal(const Cv2& v);
// The triangle with every edge moved inset units inwards, vertices in the order a, b, c. A triangle
// too thin for that (inradius at most inset) collapses to its incentre.
std::array<Cv2, 3> makeTriangleSmaller(const Cv2& a, const Cv2& b, const Cv2& c, float inset);

} // namespace se

/*
 * Turns dots, segments, lines, polygons, rectangles and circles into coloured quads that pile up
 * in one list until clear() empties it. The shape calls reduce a figure to a fan, a mitred border
 * or a plain band, and these end in addQuad(). Each quad's unshaded colour is kept under the same
 * index in a second list, so the two must grow and shrink together; a new tint or opacity then
 * reshades the vertices without rebuilding shapes.
 */
#include "engine/scene/DrawNode.h"

#include "engine/base/Log.h"
#include "engine/renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

// Sides that keep a circle within a quarter unit of round.
unsigned roundSegments(float radius)
{
    // From here down the acos argument below is 0 or less, and under a radius of 0.125 it would
    // leave the valid range and give NaN.
    if (radius <= 0.25f)
        return 8;
    // The middle of a side lies radius * (1 - cos(pi / n)) inside the circle; this is n for a gap
    // of 0.25. Radius 100 gives 44.4, so 45 sides. Past a radius of about 830 the cap of 128 wins
    // and the gap grows.
    const double sides = std::ceil(std::numbers::pi / std::acos(1.0 - 0.25 / double(radius)));
    return unsigned(std::clamp(sides, 8.0, 128.0));
}

std::vector<Vec2> circlePoints(Vec2 center, float radius, unsigned segments)
{
    std::vector<Vec2> points;
    for (unsigned i = 0; i < segments; ++i) {
        const double angle = 2 * std::numbers::pi * i / segments;
        points.emplace_back(center.x + radius * float(std::cos(angle)), center.y + radius * float(std::sin(angle)));
    }
    return points;
}

// The points without repeats of their neighbour (the last compared with the first).
std::vector<Vec2> withoutRepeats(const std::vector<Vec2>& points)
{
    // Points are measured against the last one kept; 1e-12 is the square of a distance of
    // 0.000001. The second loop drops a closing point: A, B, C, A becomes A, B, C.
    std::vector<Vec2> out;
    for (const Vec2& p : points)
        if (out.empty() || (p - out.back()).lengthSquared() > 1e-12f)
            out.push_back(p);
    while (out.size() > 1 && (out.front() - out.back()).lengthSquared() <= 1e-12f)
        out.pop_back();
    return out;
}

uint8_t channel(float value, uint8_t by) { return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * float(by))); }

} // namespace

DrawNode* DrawNode::create()
{
    auto* node = new DrawNode();
    return autoreleaseIfInitialized(node, node->init());
}

bool DrawNode::init()
{
    if (!Node::init())
        return false;
    useSharedGLProgramState(GLProgram::SHADER_POSITION_COLOR);
    return drawingProgramState() != nullptr;
}

void DrawNode::addQuad(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, const Color4F& color)
{
    V3F_C4B_T2F_Quad quad;
    quad.tl.x = p0.x, quad.tl.y = p0.y;
    quad.bl.x = p1.x, quad.bl.y = p1.y;
    quad.tr.x = p2.x, quad.tr.y = p2.y;
    quad.br.x = p3.x, quad.br.y = p3.y;
    _quads.push_back(quad);
    _colors.push_back(color);
    applyColor(_quads.size() - 1);
}

void DrawNode::addFan(Vec2 center, const std::vector<Vec2>& chain, const Color4F& color)
{
    // Two neighbouring triangles of the fan share an edge with the centre: one quad holds both.
    for (size_t i = 0; i + 1 < chain.size(); i += 2) {
        // An even number of points leaves one triangle over, and repeating its last point flattens
        // the second. Four points give quads on points 0, 1, 2 and 2, 3, 3.
        const Vec2 last = i + 2 < chain.size() ? chain[i + 2] : chain[i + 1];
        addQuad(chain[i], center, chain[i + 1], last, color);
    }
}

void DrawNode::addBorder(const std::vector<Vec2>& points, float width, const Color4F& color)
{
    const size_t n = points.size();
    const float half = width / 2;
    std::vector<Vec2> outer(n), inner(n);
    for (size_t i = 0; i < n; ++i) {
        const Vec2 before = (points[i] - points[(i + n - 1) % n]).normalized().getPerp();
        const Vec2 after = (points[(i + 1) % n] - points[i]).normalized().getPerp();
        Vec2 miter = (before + after).normalized();
        // The two normals cancel where the outline doubles straight back on itself.
        if (miter == Vec2::ZERO)
            miter = after;
        // Sharp corners would send the miter far out; it is cut at four times the half width.
        const float reach = half / std::max(miter.dot(after), 0.25f);
        // At a right angle the dot product is about 0.707, so a border 2 wide puts its corners
        // 1.41 from the point, which keeps its sides 1 from the edges.
        outer[i] = points[i] + miter * reach;
        inner[i] = points[i] - miter * reach;
    }
    for (size_t i = 0; i < n; ++i) {
        const size_t next = (i + 1) % n;
        addQuad(outer[i], inner[i], outer[next], inner[next], color);
    }
}

void DrawNode::drawPolygon(const std::vector<Vec2>& points, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor)
{
    const std::vector<Vec2> corners = withoutRepeats(points);
    if (corners.size() < 3) {
        log("<DrawNode> drawPolygon needs at least three distinct points");
        return;
    }
    // The first corner is the fan's centre, so a square fills with a single quad. The fill goes in
    // first, as the border covers its rim.
    if (fillColor.a > 0)
        addFan(corners[0], std::vector<Vec2>(corners.begin() + 1, corners.end()), fillColor);
    if (borderWidth > 0 && borderColor.a > 0)
        addBorder(corners, borderWidth, borderColor);
}

void DrawNode::drawSolidCircle(Vec2 center, float radius, unsigned segments, const Color4F& color)
{
    if (radius <= 0)
        return;
    std::vector<Vec2> ring = circlePoints(center, radius, segments ? std::max(segments, 3u) : roundSegments(radius));
    // The fan is open, so the first point is repeated to close the disc. drawCircle() needs no
    // repeat, because addBorder() joins the last point to the first.
    ring.push_back(ring.front());
    addFan(center, ring, color);
}

void DrawNode::drawDot(Vec2 position, float radius, const Color4F& color) { drawSolidCircle(position, radius, 0, color); }

void DrawNode::drawCircle(Vec2 center, float radius, unsigned segments, const Color4F& color)
{
    if (radius <= 0)
        return;
    addBorder(circlePoints(center, radius, segments ? std::max(segments, 3u) : roundSegments(radius)), 1, color);
}

void DrawNode::drawSegment(Vec2 from, Vec2 to, float radius, const Color4F& color)
{
    if (radius <= 0)
        return;
    const Vec2 along = (to - from).normalized();
    if (along == Vec2::ZERO) {
        drawDot(from, radius, color);
        return;
    }
    const Vec2 side = along.getPerp() * radius;
    addQuad(from + side, from - side, to + side, to - side, color);
    // Round ends: half discs turned away from the segment.
    const unsigned steps = std::max(4u, roundSegments(radius) / 2);
    // Each arc runs from the band's corner at +side through half a circle to the one at -side,
    // clockwise round `to` and counter-clockwise round `from`. They bulge outward only if
    // getPerp() turns a vector counter-clockwise.
    const float base = std::atan2(side.y, side.x);
    for (const auto& [end, turn] : {std::pair{to, -1.0f}, std::pair{from, 1.0f}}) {
        std::vector<Vec2> arc;
        for (unsigned i = 0; i <= steps; ++i) {
            const float angle = base + turn * float(std::numbers::pi) * float(i) / float(steps);
            arc.emplace_back(end.x + radius * std::cos(angle), end.y + radius * std::sin(angle));
        }
        addFan(end, arc, color);
    }
}

void DrawNode::drawLine(Vec2 from, Vec2 to, const Color4F& color)
{
    const Vec2 side = (to - from).normalized().getPerp() * 0.5f;
    if (side == Vec2::ZERO)
        return;
    addQuad(from + side, from - side, to + side, to - side, color);
}

void DrawNode::drawRect(Vec2 origin, Vec2 destination, const Color4F& color)
{
    // The corners must go round the rectangle in order. If the two given ones share an x or a y,
    // only two distinct points remain at most, and drawPolygon() logs and draws nothing.
    drawPolygon({origin, {destination.x, origin.y}, destination, {origin.x, destination.y}}, Color4F(0, 0, 0, 0), 1,
                color);
}

void DrawNode::drawSolidRect(Vec2 origin, Vec2 destination, const Color4F& color)
{
    drawPolygon({origin, {destination.x, origin.y}, destination, {origin.x, destination.y}}, color, 0, color);
}

void DrawNode::clear()
{
    _quads.clear();
    _colors.clear();
}

void DrawNode::applyColor(size_t index)
{
    // Shading starts from the stored colour, not the vertices, so repeated tints do not multiply
    // up.
    const Color4F& color = _colors[index];
    const Color3B& tint = getDisplayedColor();
    const Color4B shaded{channel(color.r, tint.r), channel(color.g, tint.g), channel(color.b, tint.b),
                         channel(color.a, getDisplayedOpacity())};
    V3F_C4B_T2F_Quad& quad = _quads[index];
    for (V3F_C4B_T2F* v : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
        v->r = shaded.r;
        v->g = shaded.g;
        v->b = shaded.b;
        v->a = shaded.a;
    }
}

void DrawNode::updateColor()
{
    for (size_t i = 0; i < _quads.size(); ++i)
        applyColor(i);
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t)
{
    if (_quads.empty())
        return;
    QuadCommand command;
    command.programState = drawingProgramState();
    command.blendFunc = _blendFunc;
    command.quads = _quads.data();
    command.quadCount = _quads.size();
    command.modelView = transform;
    renderer->addCommand(command);
}

} // namespace engine

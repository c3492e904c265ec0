/*
 * Cuts a sprite's picture into triangles around a point and lets them fall. doBreak runs its steps
 * in a fixed order, because each works on what earlier ones left in m_points, m_quads or m_tris:
 * grid, splitting, edge points, jitter, triangles, shrinking, meshes, shading, upload. doFalloff
 * then gives the pieces their delays and runs a CFallOffAction, whose update calls
 * updateBreakAction to move the pieces and submit their new positions. The state decides what draw
 * shows: the plain sprite while whole, the two buffers otherwise.
 */
#include "FrameWork/FW_Effect/BreakSprite.h"

#include "FrameWork/FW_Effect/BreakMesh.h"
#include "FrameWork/FW_Effect/src/seCustomVB.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace se {

namespace {

using breakEffect::CIDQuad;
using breakEffect::CTri;
using engine::Vec2;

// Points closer than this in both coordinates are one point of the grid.
constexpr float kPointEps = 0.0001f;
// Every piece's edges move this many pixels inwards: the open cracks.
constexpr float kCrackInset = 1.0f;
// The directions of the two lights that shade the cracks: shining down from the upper left and the
// upper right (y upwards), so edges facing up catch the light and the others stay half dark.
constexpr Vec2 kLight1{0.70710677f, -0.70710677f};
constexpr Vec2 kLight2{-0.70710677f, -0.70710677f};
constexpr float kDegToRad = 3.14159265358979f / 180;
// The wire mesh's six vertices of a piece: its three edges as lines.
constexpr int kWireOrder[6] = {0, 1, 1, 2, 2, 0};

Vec2 midpoint(Vec2 a, Vec2 b) { return (a + b) * 0.5f; }

CIDQuad makeQuad(int tl, int tr, int bl, int br)
{
    CIDQuad quad;
    quad.tl = tl;
    quad.tr = tr;
    quad.bl = bl;
    quad.br = br;
    return quad;
}

template <typename T>
void replaceRetained(T*& slot, T* object)
{
    // Retained before the old one is released, so that passing the object already in the slot
    // cannot destroy it.
    if (object)
        object->retain();
    if (slot)
        slot->release();
    slot = object;
}

template <typename T>
void releaseRetained(T*& slot)
{
    if (slot)
        slot->release();
    slot = nullptr;
}

float crackShade(Vec2 from, Vec2 to)
{
    // Takes the right-hand normal as the outward one, which holds for pieces wound
    // counter-clockwise. A normal pointing straight up gives k1 = 2.12 and k2 = 1.06, hence a
    // shade of 2.62; one pointing straight down gets nothing from either light and stays at 0.5.
    const Vec2 normal = (to - from).normalized().getRightNormal();
    const float k1 = (-kLight1).dot(normal) * 3;
    const float k2 = (-kLight2).dot(normal) * 1.5f;
    const float shade1 = k1 > 0 ? k1 + 0.5f : 0.5f;
    const float shade2 = k2 > 0 ? k2 + 0.5f : 0.5f;
    return std::max(shade1, shade2);
}

} // namespace

CCBreakSprite::~CCBreakSprite()
{
    releaseRetained(m_triMesh);
    releaseRetained(m_wireMesh);
    releaseRetained(m_triBuffer);
    releaseRetained(m_wireBuffer);
}

bool CCBreakSprite::initWithTextrue(engine::Texture2D* texture)
{
    if (!texture || !initWithTexture(texture))
        return false;
    setTexture(texture);
    setTextureRect(engine::Rect(Vec2::ZERO, texture->getContentSize()));
    // Both buffers are created before any member is replaced, so a failure here leaves the meshes
    // and buffers already held in place.
    CCustomVB* triBuffer = CCustomVB::create();
    CCustomVB* wireBuffer = CCustomVB::create();
    if (!triBuffer || !wireBuffer)
        return false;
    replaceRetained(m_triMesh, Cmesh::create());
    replaceRetained(m_wireMesh, CmeshWire::create());
    replaceRetained(m_triBuffer, triBuffer);
    replaceRetained(m_wireBuffer, wireBuffer);
    return true;
}

void CCBreakSprite::doBreak(const engine::Vec2& point)
{
    const engine::Size size = getContentSize();
    // Nothing to cut: no picture, or a picture without area.
    if (!m_triMesh || !getTexture() || !(size.width > 0) || !(size.height > 0))
        return;
    m_state = kStateBroken;
    m_breakPoint = point;
    // The steps below append to the lists, so the pieces of an earlier break have to go first.
    clear();
    const Vec2 worldOffset = placeForBreak();
    // Converted after placeForBreak, so that the break point lies in the space of the enlarged
    // content, which is what the grid covers.
    const Vec2 b = getParentToNodeTransform().transformPoint(point);
    if (buildGrid()) {
        splitAround(b);
        findEdgePoints();
        jitterPoints();
        buildTriangles();
    }
    // An empty list means that buildGrid refused; splitting can also carry the count past the
    // limit of 10922 pieces. Either way the size that placeForBreak enlarged is put back and the
    // state returns to whole, so draw shows the plain sprite.
    if (m_tris.empty() || m_tris.size() > kMaxTriangles) {
        engine::log("<CCBreakSprite>doBreak: %d x %d is too large to break", int(size.width), int(size.height));
        setContentSize(size);
        clear();
        m_state = kStateWhole;
        return;
    }
    shrinkAndMap(worldOffset);
    buildMeshes();
    shadeCracks();
    uploadMeshes();
}

Vec2 CCBreakSprite::placeForBreak()
{
    const engine::Size size = getContentSize();
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    // The picture grows to the window's height but never shrinks: 320 in a window of 640 gives 2,
    // while a taller picture keeps 1 and makes offX and offY 0. The negated test also turns a NaN
    // into 1.
    float s = window.height / size.height;
    if (!(s > 1))
        s = 1;
    const float offX = std::trunc(window.width * 0.5f * (s - 1) / s);
    const float offY = std::trunc(window.height * 0.5f * (s - 1) / s);
    const Vec2 at = getPosition();
    // At a scale of 1 this puts the top centre of the mesh on the sprite's position: a 400 x 300
    // picture at (500, 600) gives an offset of (300, 300).
    const Vec2 offset(((at.x - offX) - size.width * 0.5f) * s, (offY + at.y) - size.height * s);
    setContentSize(engine::Size(size.width * s, size.height * s));
    return offset;
}

bool CCBreakSprite::buildGrid()
{
    const engine::Size size = getContentSize();
    const float g = m_gridStep;
    int rows = 0, cols = 0;
    // A dry run of the loops that store the points, so that the limit is tested before anything is
    // built. The grid reaches past the picture on all four sides: 960 x 640 with a step of 150 has
    // rows from y = 790 down to -110 and columns from x = -150 to 1200, 7 by 10 points.
    for (float y = size.height + g; y >= -g; y -= g)
        ++rows;
    for (float x = -g; x <= size.width + 2 * g; x += g)
        ++cols;
    // An undivided quad yields at least two triangles and splitting only adds more, so this is a
    // lower bound; doBreak tests the real count later. Doubles keep the product from overflowing.
    if (double(rows - 1) * double(cols - 1) * 2 > double(kMaxTriangles))
        return false;
    m_points.reserve(size_t(rows) * size_t(cols));
    for (float y = size.height + g; y >= -g; y -= g) {
        ++m_pointRows;
        m_pointCols = 0;
        for (float x = -g; x <= size.width + 2 * g; x += g) {
            ++m_pointCols;
            m_points.emplace_back(x, y);
        }
    }
    m_quadRows = m_pointRows - 1;
    m_quadCols = m_pointCols - 1;
    const int C = m_pointCols;
    for (int i = 0; i < m_quadRows; ++i)
        for (int j = 0; j < m_quadCols; ++j) {
            // Points are stored row by row from the top. With 10 columns, the quad in row 1,
            // column 2 has tl = 12, tr = 13, bl = 22 and br = 23.
            const int tl = i * C + j;
            m_quads.push_back(makeQuad(tl, tl + 1, tl + C, tl + C + 1));
        }
    return true;
}

void CCBreakSprite::splitAround(const engine::Vec2& b)
{
    bool splitAny = true;
    // Ends because a quad splits only while half its width exceeds m_minHalfSize: with the default
    // values 150 splits into 75 and 75 into 37.5, whose half, 18.75, is under 30.
    while (splitAny) {
        splitAny = false;
        // Quads made during a pass wait for the next one.
        const size_t count = m_quads.size();
        for (size_t i = 0; i < count; ++i)
            if (!m_quads[i].divided && splitQuad(i, b))
                splitAny = true;
    }
}

bool CCBreakSprite::splitQuad(size_t index, const engine::Vec2& b)
{
    // A copy, because the push_back calls below may move the list's storage.
    const CIDQuad quad = m_quads[index];
    const Vec2 tl = m_points[quad.tl], tr = m_points[quad.tr], bl = m_points[quad.bl], br = m_points[quad.br];
    const Vec2 centre = midpoint(tl, br);
    const float size = tr.x - tl.x;
    const float distance = b.distance(centre);
    // Splits a quad whose centre is nearer to the break point than twice its width: within 300 for
    // a width of 150, within 150 for 75. That makes the pieces densest there. A distance of 0
    // divides to infinity and passes.
    if (!(size / distance > 0.5f && size * 0.5f > m_minHalfSize))
        return false;
    // The divided quad stays in the list, so indices keep their meaning; later steps skip it in
    // favour of its four children.
    m_quads[index].divided = true;
    // Grid quads are visited left to right and top to bottom, so a left or upper neighbour split
    // earlier may already have added these two midpoints; the search then shares its point.
    const int left = findOrAppendPoint(midpoint(tl, bl));
    const int top = findOrAppendPoint(midpoint(tl, tr));
    // The indices for right, bottom and centre are worked out from the list's size and hold only
    // if the three points are pushed in exactly this order.
    const int right = int(m_points.size());
    m_points.push_back(midpoint(tr, br));
    const int bottom = right + 1;
    m_points.push_back(midpoint(bl, br));
    const int c = right + 2;
    m_points.push_back(centre);
    m_quads.push_back(makeQuad(quad.tl, top, left, c));
    m_quads.push_back(makeQuad(left, c, quad.bl, bottom));
    m_quads.push_back(makeQuad(top, quad.tr, c, right));
    m_quads.push_back(makeQuad(c, right, bottom, quad.br));
    return true;
}

int CCBreakSprite::getPointInRangeEqualsToTargetPoint(const engine::Vec2& point,
                                                      const std::vector<engine::Vec2>& points, int from, int to,
                                                      float eps)
{
    // The range is clamped to the list. An empty one, as when no quad was split and from lies past
    // the end, skips the loop and gives -1.
    const int last = std::min(to, int(points.size()) - 1);
    for (int i = std::max(from, 0); i <= last; ++i)
        if (isPointEqual(points[size_t(i)], point, eps))
            return i;
    return -1;
}

int CCBreakSprite::findOrAppendPoint(const engine::Vec2& point)
{
    // The search starts behind the grid's own points, since the midpoint of an edge can only
    // coincide with a point that another split added.
    const int found = getPointInRangeEqualsToTargetPoint(point, m_points, m_pointRows * m_pointCols,
                                                         int(m_points.size()) - 1, kPointEps);
    if (found >= 0)
        return found;
    m_points.push_back(point);
    return int(m_points.size()) - 1;
}

void CCBreakSprite::findEdgePoints()
{
    // Has to run after all splitting, when the points are complete, and before jitterPoints,
    // because an edge's midpoint matches a stored point only while the grid is still straight.
    const int from = m_pointRows * m_pointCols;
    const int to = int(m_points.size()) - 1;
    const auto lookUp = [&](int a, int b) {
        return getPointInRangeEqualsToTargetPoint(midpoint(m_points[a], m_points[b]), m_points, from, to, kPointEps);
    };
    for (CIDQuad& quad : m_quads) {
        if (quad.divided)
            continue;
        quad.left = lookUp(quad.tl, quad.bl);
        quad.right = lookUp(quad.tr, quad.br);
        quad.top = lookUp(quad.tl, quad.tr);
        quad.bottom = lookUp(quad.bl, quad.br);
    }
}

void CCBreakSprite::jitterPoints()
{
    constexpr float kNone = std::numeric_limits<float>::infinity();
    // Holds for each point the width of the smallest undivided quad that has it as a corner, so a
    // point between coarse and fine quads moves only as far as the fine ones bear.
    std::vector<float> smallest(m_points.size(), kNone);
    for (const CIDQuad& quad : m_quads) {
        if (quad.divided)
            continue;
        const float width = m_points[quad.tr].x - m_points[quad.tl].x;
        for (int corner : {quad.tl, quad.tr, quad.bl, quad.br})
            smallest[corner] = std::min(smallest[corner], width);
    }
    // Every offset is drawn before any point moves: the widths above are those of the straight grid.
    std::vector<Vec2> offsets(m_points.size());
    for (size_t i = 0; i < m_points.size(); ++i) {
        // A point that is no undivided quad's corner stays where it is instead of getting an
        // infinite offset.
        const float m = smallest[i] == kNone ? 0 : smallest[i];
        const float angle = float(lrand48() % 360) * kDegToRad;
        // A quarter of that width in a random direction: 37.5 for a width of 150, 9.375 for 37.5.
        // Two corners of a quad can thus approach each other by at most half its width.
        offsets[i] = Vec2(0.25f * m * std::cos(angle), 0.25f * m * std::sin(angle));
    }
    for (size_t i = 0; i < m_points.size(); ++i)
        m_points[i] += offsets[i];
}

void CCBreakSprite::buildTriangles()
{
    const size_t count = m_quads.size();
    for (size_t i = 0; i < count; ++i) {
        const CIDQuad quad = m_quads[i];
        if (quad.divided)
            continue;
        if (quad.left < 0 && quad.right < 0 && quad.top < 0 && quad.bottom < 0) {
            // Corners go counter-clockwise (y upwards), here and in the fan below; crackShade
            // relies on it to find the outward side of an edge.
            appendTriangle(quad.tl, quad.bl, quad.br);
            appendTriangle(quad.tl, quad.br, quad.tr);
            continue;
        }
        // The centre is added after the jitter, so it is the middle of the moved corners and gets
        // no offset of its own.
        const int c = int(m_points.size());
        m_points.push_back(midpoint(m_points[quad.tl], m_points[quad.br]));
        // A fan around the centre, two pieces on each edge that carries a neighbour's point.
        const auto edge = [&](int from, int mid, int to) {
            if (mid < 0) {
                appendTriangle(c, from, to);
                return;
            }
            // Both pieces meet at the neighbour's point, so the edge follows that point where the
            // jitter moved it. A fan has from 4 pieces, with no split edge, to 8.
            appendTriangle(c, from, mid);
            appendTriangle(c, mid, to);
        };
        edge(quad.tl, quad.left, quad.bl);
        edge(quad.br, quad.right, quad.tr);
        edge(quad.tr, quad.top, quad.tl);
        edge(quad.bl, quad.bottom, quad.br);
    }
}

void CCBreakSprite::appendTriangle(int a, int b, int c)
{
    // Positions are copied, so pieces share no points from here on and each can shrink and fall by
    // itself.
    CTri tri;
    tri.pos[0] = ccpTov2(m_points[a]);
    tri.pos[1] = ccpTov2(m_points[b]);
    tri.pos[2] = ccpTov2(m_points[c]);
    m_tris.push_back(tri);
}

void CCBreakSprite::shrinkAndMap(const engine::Vec2& offset)
{
    const engine::Size size = getContentSize();
    for (CTri& tri : m_tris) {
        const std::array<Cv2, 3> smaller = makeTriangleSmaller(tri.pos[0], tri.pos[1], tri.pos[2], kCrackInset);
        for (int k = 0; k < 3; ++k) {
            // Taken before the offset is added, while positions still run over the content. The
            // vertical coordinate is flipped: in a height of 640, y = 640 maps to 0 and y = 160 to
            // 0.75. Pieces in the grid's margin get values outside 0 to 1.
            tri.texCoord[k] = {smaller[k].x / size.width, 1 - smaller[k].y / size.height};
            tri.pos[k] = {smaller[k].x + offset.x, smaller[k].y + offset.y};
        }
    }
}

void CCBreakSprite::buildMeshes()
{
    const size_t n = m_tris.size();
    m_triMesh->clear();
    m_wireMesh->clear();
    m_triMesh->triangles.reserve(n);
    m_wireMesh->lines.reserve(3 * n);
    for (size_t i = 0; i < n; ++i) {
        const CTri& tri = m_tris[i];
        for (int k = 0; k < 3; ++k)
            m_triMesh->appendVertex(tri.pos[k], tri.texCoord[k], tri.color[k]);
        for (int k : kWireOrder)
            m_wireMesh->appendVertex(tri.pos[k], tri.texCoord[k], tri.color[k]);
        const auto first = uint16_t(3 * i);
        m_triMesh->triangles.push_back({first, uint16_t(first + 1), uint16_t(first + 2)});
        const auto line = uint16_t(6 * i);
        m_wireMesh->lines.push_back({line, uint16_t(line + 1)});
        m_wireMesh->lines.push_back({uint16_t(line + 2), uint16_t(line + 3)});
        m_wireMesh->lines.push_back({uint16_t(line + 4), uint16_t(line + 5)});
    }
}

void CCBreakSprite::shadeCracks()
{
    std::vector<Cv2>& vertices = m_wireMesh->vertices;
    for (const CIDLine& line : m_wireMesh->lines) {
        const float shade = crackShade(v2Toccp(vertices[line.a]), v2Toccp(vertices[line.b]));
        // One shade for both ends is possible because no two lines share a wire vertex.
        m_wireMesh->colors[line.a] = m_wireMesh->colors[line.b] = {shade, shade, shade, 1};
    }
}

void CCBreakSprite::uploadMeshes()
{
    // Colours, texture coordinates and indices are sent here alone; during the fall
    // updateMeshAndSubmitChange sends just the positions again.
    m_triBuffer->submitPos(m_triMesh->vertices, GL_STATIC_DRAW);
    m_triBuffer->submitColor(m_triMesh->colors, GL_STATIC_DRAW);
    m_triBuffer->submitTexCoord(m_triMesh->texCoords, GL_STATIC_DRAW);
    m_triBuffer->submitIndex(m_triMesh->triangles, GL_STATIC_DRAW);
    m_wireBuffer->submitPos(m_wireMesh->vertices, GL_STATIC_DRAW);
    m_wireBuffer->submitColor(m_wireMesh->colors, GL_STATIC_DRAW);
    m_wireBuffer->submitTexCoord(m_wireMesh->texCoords, GL_STATIC_DRAW);
    m_wireBuffer->submitIndex(m_wireMesh->lines, GL_STATIC_DRAW);
}

void CCBreakSprite::doFalloff(float spread, float duration)
{
    // Once the action has started and set the falling state, a further call does nothing, so the
    // delays of a running fall are not drawn anew.
    if (m_state != kStateBroken)
        return;
    generateDelayTimeForTris(0, spread);
    runAction(breakEffect::CFallOffAction::create(duration, -1000));
}

void CCBreakSprite::generateDelayTimeForTris(float lo, float hi)
{
    if (m_tris.empty())
        return;
    // The delays hold the values until the range is known.
    float vmin = std::numeric_limits<float>::infinity();
    float vmax = -std::numeric_limits<float>::infinity();
    for (CTri& tri : m_tris) {
        const float area = calculateTriangleArea(tri.pos[0], tri.pos[1], tri.pos[2]);
        tri.hFactor = tri.pos[0].x / 960 * 50;
        const double r = random01();
        // Varies the area by up to a sixth either way: 600 becomes 500 to 700. It never goes below
        // zero, so the power of 1.5 is defined; that power widens the gaps between large pieces.
        const double sum = double(area) + (r - 0.5) * area / 3;
        tri.delay = float(std::pow(sum, 1.5));
        vmin = std::min(vmin, tri.delay);
        vmax = std::max(vmax, tri.delay);
    }
    // Pieces all alike in value start their spread together, at lo.
    const float range = vmax > vmin ? vmax - vmin : 0;
    for (CTri& tri : m_tris) {
        const float spreadPart = range > 0 ? (tri.delay - vmin) / range * (hi - lo) : 0;
        // The smallest value starts at lo and the largest at hi, then the distance from x = 0 adds
        // to it: a first vertex at x = 480 waits another 0.5 seconds. A delay can therefore exceed
        // hi.
        tri.delay = spreadPart + lo + std::fabs(tri.hFactor / 50);
    }
}

void CCBreakSprite::updateBreakAction(float elapsed, float dt, float gravity)
{
    for (CTri& tri : m_tris) {
        if (!(tri.delay < elapsed))
            continue;
        // Speed changes before position: from rest, with gravity -1000 and steps of 0.1, a piece
        // drops 10, then 20. Its three vertices move alike, so it keeps its shape.
        tri.fallSpeed += gravity * dt;
        for (Cv2& p : tri.pos)
            p.y += tri.fallSpeed * dt;
    }
    updateMeshAndSubmitChange();
}

void CCBreakSprite::updateMeshAndSubmitChange()
{
    const size_t n = m_tris.size();
    // initWithTextrue sets both meshes together, so testing one for null covers the other. The
    // size tests keep the writes below inside the lists.
    if (!m_triMesh || m_triMesh->vertices.size() != 3 * n || m_wireMesh->vertices.size() != 6 * n)
        return;
    for (size_t i = 0; i < n; ++i) {
        const CTri& tri = m_tris[i];
        for (int k = 0; k < 3; ++k)
            m_triMesh->vertices[3 * i + size_t(k)] = tri.pos[k];
        // The same order as in buildMeshes, so the line indices and edge shades already submitted
        // still fit.
        for (int k = 0; k < 6; ++k)
            m_wireMesh->vertices[6 * i + size_t(k)] = tri.pos[kWireOrder[k]];
    }
    m_triBuffer->submitPos(m_triMesh->vertices, GL_STREAM_DRAW);
    m_wireBuffer->submitPos(m_wireMesh->vertices, GL_STREAM_DRAW);
}

// Leaves the state and the GL buffers as they are; doBreak and reSet set the state themselves. The
// meshes are null until initWithTextrue has succeeded.
void CCBreakSprite::clear()
{
    m_points.clear();
    m_quads.clear();
    m_tris.clear();
    if (m_triMesh)
        m_triMesh->clear();
    if (m_wireMesh)
        m_wireMesh->clear();
    m_quadRows = m_quadCols = m_pointRows = m_pointCols = 0;
}

void CCBreakSprite::reSet()
{
    m_state = kStateWhole;
    // Stops whatever runs on the sprite, not just the fall, so that no action goes on updating
    // pieces that are about to be cleared.
    stopAllActions();
    clear();
}

void CCBreakSprite::draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags)
{
    if (m_state == kStateWhole || !m_triBuffer || !getTexture()) {
        Sprite::draw(renderer, transform, flags);
        return;
    }
    // The triangles are handed over first and the crack lines after them. The texture is looked up
    // at each draw, so both buffers follow a change of it.
    for (CCustomVB* buffer : {m_triBuffer, m_wireBuffer}) {
        buffer->setTextureID(getTexture()->getName());
        buffer->setDrawMode(buffer == m_triBuffer ? GL_TRIANGLES : GL_LINES);
        buffer->draw(renderer, transform, flags);
    }
}

namespace breakEffect {

CFallOffAction* CFallOffAction::create(float duration, float gravity)
{
    auto* action = new CFallOffAction();
    action->initWithDuration(duration, gravity);
    action->autorelease();
    return action;
}

CFallOffAction::~CFallOffAction() = default;

bool CFallOffAction::initWithDuration(float duration, float gravity)
{
    ActionInterval::initWithDuration(duration);
    m_gravity = gravity;
    m_prevElapsed = m_curElapsed = 0;
    return true;
}

void CFallOffAction::startWithTarget(engine::Node* target)
{
    // With another kind of target the action merely lets its time pass, here and in update.
    if (auto* sprite = dynamic_cast<CCBreakSprite*>(target))
        sprite->m_state = CCBreakSprite::kStateFalling;
    ActionInterval::startWithTarget(target);
}

void CFallOffAction::update(float progress)
{
    // Turns progress into seconds and keeps the previous value for the time step: with a duration
    // of 3, going from 0.5 to 0.6 gives an elapsed time of 1.8 and a step of 0.3.
    m_prevElapsed = m_curElapsed;
    m_curElapsed = progress * getDuration();
    if (auto* sprite = dynamic_cast<CCBreakSprite*>(getTarget()))
        sprite->updateBreakAction(m_curElapsed, m_curElapsed - m_prevElapsed, m_gravity);
}

} // namespace breakEffect

} // namespace se

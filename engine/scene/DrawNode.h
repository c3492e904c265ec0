#pragma once
// Shapes drawn in plain colours: dots, segments, lines, convex polygons with fill and border,
// rectangles and circles. Everything a node holds is drawn in one batch; clear() empties it.

#include "engine/renderer/RenderTypes.h"
#include "engine/scene/Node.h"

#include <vector>

namespace engine {

class DrawNode : public Node {
public:
    static DrawNode* create();
    bool init() override;

    // A filled disc.
    void drawDot(Vec2 position, float radius, const Color4F& color);
    // A band `radius` wide on each side of the line, with round ends.
    void drawSegment(Vec2 from, Vec2 to, float radius, const Color4F& color);
    // One unit wide, square ends.
    void drawLine(Vec2 from, Vec2 to, const Color4F& color);
    // A convex polygon (at least three points, in either winding). A fill with alpha 0 is not
    // drawn; the border, when wider than 0, is centred on the edges with mitred corners.
    void drawPolygon(const std::vector<Vec2>& points, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    // The outline of the rectangle between two corners, one unit wide.
    void drawRect(Vec2 origin, Vec2 destination, const Color4F& color);
    void drawSolidRect(Vec2 origin, Vec2 destination, const Color4F& color);
    // The outline, one unit wide, of a circle of `segments` sides (0: enough to look round).
    void drawCircle(Vec2 center, float radius, unsigned segments, const Color4F& color);
    void drawSolidCircle(Vec2 center, float radius, unsigned segments, const Color4F& color);
    void clear();

    // Quads in the batch; each holds one triangle, or two that share an edge.
    size_t getQuadCount() const { return _quads.size(); }
    // Straight alpha by default (source alpha, one minus source alpha).
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    void updateColor() override;

private:
    // Triangles (p0, p1, p2) and (p2, p1, p3), or only the first when p3 repeats p2.
    void addQuad(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, const Color4F& color);
    // Triangles from the centre to each pair of neighbouring points of the open chain.
    void addFan(Vec2 center, const std::vector<Vec2>& chain, const Color4F& color);
    void addBorder(const std::vector<Vec2>& points, float width, const Color4F& color);
    void applyColor(size_t index);

    std::vector<V3F_C4B_T2F_Quad> _quads;
    std::vector<Color4F> _colors;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

} // namespace engine

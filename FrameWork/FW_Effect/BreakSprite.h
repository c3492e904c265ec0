#pragma once
// A picture that shatters: the sprite is cut into small triangles, densest around a break point,
// its cracks drawn as shaded lines, and the pieces then drop away under gravity, small pieces and
// pieces near x = 0 first. The map breaks its whole picture with it.

#include "FrameWork/FW_Effect/BreakGeometry.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Sprite.h"

#include <cstdint>
#include <vector>

namespace se {

class Cmesh;
class CmeshWire;
class CCustomVB;

namespace breakEffect {

class CFallOffAction;

// One quad of the break grid, as indices into the sprite's point list.
struct CIDQuad {
    int32_t tl = -1, tr = -1, bl = -1, br = -1;
    bool divided = false;
    // Points on an edge, left by a split neighbour; -1 when there is none.
    int32_t left = -1, right = -1, top = -1, bottom = -1;
};

// One falling piece.
struct CTri {
    Cv2 pos[3];
    Cv2 texCoord[3];
    Cv4 color[3] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    // Seconds after the start of the fall before the piece moves.
    float delay = 0;
    // First vertex x / 960 x 50: pieces further from x = 0 wait longer.
    float hFactor = 0;
    // Pixels per second, negative downwards.
    float fallSpeed = 0;
};

} // namespace breakEffect

class CCBreakSprite : public engine::Sprite {
public:
    enum State { kStateWhole = 0, kStateBroken = 1, kStateFalling = 2 };
    // 16-bit indices: the wire mesh, six vertices per piece, holds at most this many pieces.
    static constexpr size_t kMaxTriangles = 65536 / 6;

    CCBreakSprite() = default;
    ~CCBreakSprite() override;

    bool initWithTextrue(engine::Texture2D* texture);
    // Cuts the sprite around point (in the parent's space) and shows the mesh.
    void doBreak(const engine::Vec2& point);
    // Only when broken: delays in 0 .. spread seconds, then a fall over duration seconds.
    void doFalloff(float spread, float duration);
    void generateDelayTimeForTris(float lo, float hi);
    void updateBreakAction(float elapsed, float dt, float gravity);
    void updateMeshAndSubmitChange();
    void clear();
    void reSet();
    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;
    // The first index in from .. to whose point equals point within eps; -1 when none.
    static int getPointInRangeEqualsToTargetPoint(const engine::Vec2& point, const std::vector<engine::Vec2>& points,
                                                  int from, int to, float eps);

    int getState() const { return m_state; }
    float getGridStep() const { return m_gridStep; }
    float getMinHalfSize() const { return m_minHalfSize; }
    const engine::Vec2& getBreakPoint() const { return m_breakPoint; }
    int getQuadRows() const { return m_quadRows; }
    int getQuadCols() const { return m_quadCols; }
    int getPointRows() const { return m_pointRows; }
    int getPointCols() const { return m_pointCols; }
    const std::vector<engine::Vec2>& getPoints() const { return m_points; }
    const std::vector<breakEffect::CIDQuad>& getQuads() const { return m_quads; }
    const std::vector<breakEffect::CTri>& getTris() const { return m_tris; }
    Cmesh* getTriMesh() const { return m_triMesh; }
    CmeshWire* getWireMesh() const { return m_wireMesh; }
    CCustomVB* getTriBuffer() const { return m_triBuffer; }
    CCustomVB* getWireBuffer() const { return m_wireBuffer; }

private:
    friend class breakEffect::CFallOffAction;

    // Scales the content to the window's height and gives the offset from the mesh's own space to
    // the world.
    engine::Vec2 placeForBreak();
    // False (nothing built) when the grid alone would overflow the 16-bit indices.
    bool buildGrid();
    void splitAround(const engine::Vec2& b);
    bool splitQuad(size_t index, const engine::Vec2& b);
    int findOrAppendPoint(const engine::Vec2& point);
    void findEdgePoints();
    void jitterPoints();
    void buildTriangles();
    void appendTriangle(int a, int b, int c);
    void shrinkAndMap(const engine::Vec2& offset);
    void buildMeshes();
    void shadeCracks();
    void uploadMeshes();

    float m_gridStep = 150;
    float m_minHalfSize = 30;
    engine::Vec2 m_breakPoint;
    int32_t m_quadRows = 0;
    int32_t m_quadCols = 0;
    int32_t m_pointRows = 0;
    int32_t m_pointCols = 0;
    std::vector<engine::Vec2> m_points;
    std::vector<breakEffect::CIDQuad> m_quads;
    std::vector<breakEffect::CTri> m_tris;
    Cmesh* m_triMesh = nullptr;
    CmeshWire* m_wireMesh = nullptr;
    CCustomVB* m_triBuffer = nullptr;
    CCustomVB* m_wireBuffer = nullptr;
    int32_t m_state = kStateWhole;
};

namespace breakEffect {

// Drops the pieces of its target, a CCBreakSprite, over the duration.
class CFallOffAction : public engine::ActionInterval {
public:
    static CFallOffAction* create(float duration, float gravity);
    ~CFallOffAction() override;

    bool initWithDuration(float duration, float gravity);
    void startWithTarget(engine::Node* target) override;
    void update(float progress) override;

    float getGravity() const { return m_gravity; }

private:
    CFallOffAction() = default;

    float m_prevElapsed = 0;
    float m_curElapsed = 0;
    float m_gravity = -1000;
};

} // namespace breakEffect

} // namespace se

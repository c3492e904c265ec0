#pragma once
// Filled circles and rectangles shown at map positions on display layer 6, named by integer
// identifiers: the skill manager draws its hit areas with them. Native only; main thread only.

#include "engine/base/Geometry.h"

#include <cstdint>
#include <vector>

namespace engine {
class DrawNode;
}

class CDrawNodeMgr {
public:
    // Identifiers run from 0; a value above this is reset to 1 before it is used.
    static constexpr int kMaxId = 16777215;
    static constexpr int kLayer = 6;

    static CDrawNodeMgr* Instance();
    // Ends every draw node, drops the idle ones and forgets the manager (process exit, tests).
    static void destroyInstance();
    ~CDrawNodeMgr();

    // A filled dot of the radius at the map point; its identifier.
    int StartDrawNode(int x, int y, int radius, const engine::Color4F& color);
    // A filled rectangle with a border of the same colour, its top-left corner at the map point
    // and its size in screen units; its identifier.
    int StartDrawPolyNode(int x, int y, int width, int height, const engine::Color4F& color, float borderWidth);
    // The next three draw the node as a dot, whatever it was.
    void SetDrawNodeInfo(int id, int x, int y, int radius);
    void SetDrawNodeRange(int id, int radius);
    void SetDrawNodeColor(int id, const engine::Color4F& color);
    // Moves the node to the map point; its drawing is kept.
    void SetDrawNodePos(int id, int x, int y);
    void EndDrawNode(int id);
    void ClearAllDrawNode();

    bool HasDrawNode(int id) const { return find(id) != nullptr; }
    int GetDrawNodeNum() const { return static_cast<int>(m_nodes.size()); }
    // The engine node of the identifier, or null.
    engine::DrawNode* GetDrawNode(int id) const;
    // The identifier the next start tries first (tools and tests may set it).
    int GetNextId() const { return m_nextId; }
    void SetNextId(int id) { m_nextId = id; }

private:
    struct DrawNodeInfo {
        int id = 0;
        engine::DrawNode* node = nullptr;  // retained
        int x = 0;                          // layer coordinates of the node
        int y = 0;
        int radius = 0;
        engine::Color4F color;
        bool dot = true;
    };

    int takeId();
    DrawNodeInfo* find(int id);
    const DrawNodeInfo* find(int id) const;
    // A new entry at the map point (its node on the layer, nothing drawn yet).
    DrawNodeInfo& start(int x, int y, const engine::Color4F& color);
    void moveTo(DrawNodeInfo& info, int x, int y);
    DrawNodeInfo& add(int id);
    void redrawDot(DrawNodeInfo& info);
    void release(DrawNodeInfo& info);

    int m_nextId = 0;
    // Sorted by identifier.
    std::vector<DrawNodeInfo> m_nodes;
    // Ended nodes kept (retained) for the next start.
    std::vector<engine::DrawNode*> m_idle;
};

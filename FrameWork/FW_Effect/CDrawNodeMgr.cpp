#include "FrameWork/FW_Effect/CDrawNodeMgr.h"

#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_GameScene/CCamera.h"
#include "engine/director/Director.h"
#include "engine/scene/DrawNode.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

std::unique_ptr<CDrawNodeMgr> g_drawNodeMgr;

// Ended nodes kept for reuse; a skill shows a handful of areas at a time.
constexpr size_t kIdleNodes = 16;

// A map point on the layer: the camera's screen point with y turned upwards.
// The first entry whose identifier is not below id (the entries are sorted by identifier).
template <typename Entries>
auto lowerBound(Entries& entries, int id)
{
    return std::lower_bound(entries.begin(), entries.end(), id,
                            [](const auto& entry, int key) { return entry.id < key; });
}

engine::Vec2 layerPointOfMap(int x, int y)
{
    const engine::Vec2 screen = CCamera::instance()->convertWorldToScreen(x, y);
    const float windowHeight = engine::Director::getInstance()->getVisibleSize().height;
    return engine::Vec2(std::trunc(screen.x), std::trunc(windowHeight - screen.y));
}

} // namespace

CDrawNodeMgr* CDrawNodeMgr::Instance()
{
    if (!g_drawNodeMgr)
        g_drawNodeMgr = std::make_unique<CDrawNodeMgr>();
    return g_drawNodeMgr.get();
}

void CDrawNodeMgr::destroyInstance() { g_drawNodeMgr.reset(); }

CDrawNodeMgr::~CDrawNodeMgr()
{
    ClearAllDrawNode();
    for (engine::DrawNode* node : m_idle)
        node->release();
}

// The drawing sits at the node's origin and the node carries the position, so moving a node
// keeps its shape (dot or rectangle) and costs no new geometry.
int CDrawNodeMgr::StartDrawNode(int x, int y, int radius, const engine::Color4F& color)
{
    DrawNodeInfo& info = start(x, y, color);
    info.radius = radius;
    redrawDot(info);
    return info.id;
}

int CDrawNodeMgr::StartDrawPolyNode(int x, int y, int width, int height, const engine::Color4F& color,
                                    float borderWidth)
{
    DrawNodeInfo& info = start(x, y, color);
    info.dot = false;
    const float w = float(width);
    const float h = float(height);
    info.node->drawPolygon({{0, 0}, {w, 0}, {w, -h}, {0, -h}}, color, borderWidth, color);
    return info.id;
}

void CDrawNodeMgr::SetDrawNodeInfo(int id, int x, int y, int radius)
{
    DrawNodeInfo* info = find(id);
    if (!info)
        return;
    SetDrawNodePos(id, x, y);
    if (info->dot && info->radius == radius)
        return;
    info->radius = radius;
    redrawDot(*info);
}

void CDrawNodeMgr::SetDrawNodeRange(int id, int radius)
{
    if (DrawNodeInfo* info = find(id)) {
        info->radius = radius;
        redrawDot(*info);
    }
}

void CDrawNodeMgr::SetDrawNodeColor(int id, const engine::Color4F& color)
{
    if (DrawNodeInfo* info = find(id)) {
        info->color = color;
        redrawDot(*info);
    }
}

void CDrawNodeMgr::SetDrawNodePos(int id, int x, int y)
{
    if (DrawNodeInfo* info = find(id))
        moveTo(*info, x, y);
}

void CDrawNodeMgr::EndDrawNode(int id)
{
    auto it = lowerBound(m_nodes, id);
    if (it == m_nodes.end() || it->id != id)
        return;
    release(*it);
    m_nodes.erase(it);
}

void CDrawNodeMgr::ClearAllDrawNode()
{
    for (DrawNodeInfo& info : m_nodes)
        release(info);
    m_nodes.clear();
}

engine::DrawNode* CDrawNodeMgr::GetDrawNode(int id) const
{
    const DrawNodeInfo* info = find(id);
    return info ? info->node : nullptr;
}

// After the wrap the low identifiers may still be in use: those are passed over, so that a long
// session never draws two areas under one identifier (and never loses the older node).
int CDrawNodeMgr::takeId()
{
    for (;;) {
        if (m_nextId > kMaxId || m_nextId < 0)
            m_nextId = 1;
        const int id = m_nextId++;
        if (!find(id))
            return id;
    }
}

CDrawNodeMgr::DrawNodeInfo* CDrawNodeMgr::find(int id)
{
    return const_cast<DrawNodeInfo*>(std::as_const(*this).find(id));
}

const CDrawNodeMgr::DrawNodeInfo* CDrawNodeMgr::find(int id) const
{
    auto it = lowerBound(m_nodes, id);
    return it != m_nodes.end() && it->id == id ? &*it : nullptr;
}

CDrawNodeMgr::DrawNodeInfo& CDrawNodeMgr::start(int x, int y, const engine::Color4F& color)
{
    DrawNodeInfo& info = add(takeId());
    info.color = color;
    moveTo(info, x, y);
    return info;
}

void CDrawNodeMgr::moveTo(DrawNodeInfo& info, int x, int y)
{
    const engine::Vec2 at = layerPointOfMap(x, y);
    info.x = int(at.x);
    info.y = int(at.y);
    info.node->setPosition(at);
}

CDrawNodeMgr::DrawNodeInfo& CDrawNodeMgr::add(int id)
{
    engine::DrawNode* node = nullptr;
    if (!m_idle.empty()) {
        node = m_idle.back();
        m_idle.pop_back();
    } else {
        node = engine::DrawNode::create();
        node->retain();
    }
    node->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    CLayerManager::instance()->AddToLayer(kLayer, node, 0);
    auto it = lowerBound(m_nodes, id);
    DrawNodeInfo info;
    info.id = id;
    info.node = node;
    return *m_nodes.insert(it, info);
}

void CDrawNodeMgr::redrawDot(DrawNodeInfo& info)
{
    info.dot = true;
    info.node->clear();
    info.node->drawDot(engine::Vec2(0, 0), float(info.radius), info.color);
}

void CDrawNodeMgr::release(DrawNodeInfo& info)
{
    // Off layer 6, or nothing when the layers have already been torn down.
    info.node->removeFromParent();
    info.node->clear();
    if (m_idle.size() < kIdleNodes)
        m_idle.push_back(info.node);
    else
        info.node->release();
    info.node = nullptr;
}

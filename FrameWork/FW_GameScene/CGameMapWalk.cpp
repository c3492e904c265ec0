// The map's walkability: walk queries and occupancy over the path finder's grid, dynamic and mask
// blocks with their effects, areas, road points, and the path calls forwarded to the path finder.

#include "FrameWork/FW_GameScene/CAstar.h"
#include "FrameWork/FW_GameScene/CGameMap.h"
#include "FrameWork/FW_GameScene/MapPeers.h"
#include "engine/base/Log.h"
#include "engine/script/ScriptCall.h"

#include <iterator>

namespace {

constexpr int kTranslucentAlpha = 30;
constexpr int kOpaqueAlpha = 255;

// Gives the entry at a zero-based position in the map's own order, or end() when the order is
// negative or not below the size. With block keys 3, 7 and 9, order 1 gives the entry for 7 and
// order 3 gives end(). Being a template lets it serve const and non-const maps alike; the walk is
// linear, so a caller stepping through every order pays for it each time.
template <typename Map>
auto nthEntry(Map& map, int order)
{
    auto it = map.end();
    if (order >= 0 && size_t(order) < map.size())
        it = std::next(map.begin(), order);
    return it;
}

} // namespace

// --- walk queries ---

bool CGameMap::isBlockByPos(int x, int y, bool withOccupancy) const
{
    // A missing path finder becomes a null node here, so the early return below also guards the
    // m_pAstar dereference at the end.
    const CAstarNode* node = m_pAstar ? m_pAstar->getGridNodeByPos(x, y) : nullptr;
    // Negative positions are refused even if the lookup gave a node. Whatever has no usable node
    // counts as blocked.
    if (!node || x < 0 || y < 0) {
        engine::log("[error] CGameMap isWalkByPos -- node is NULL");
        return true;
    }
    return m_pAstar->isBlockNode(node, withOccupancy);
}

// Asks with withOccupancy false; a caller that needs that part of the test has to use isBlockByPos
// directly.
bool CGameMap::isWalkByPos(int x, int y) const { return !isBlockByPos(x, y, false); }

bool CGameMap::isBlockByColAndRow(int col, int row, bool withOccupancy) const
{
    // Same rule as isBlockByPos, a cell without a node is blocked, but nothing is logged, so
    // probing past the grid's edge is quiet.
    const CAstarNode* node = m_pAstar ? m_pAstar->getNodeByColAndRow(col, row) : nullptr;
    return !node || m_pAstar->isBlockNode(node, withOccupancy);
}

bool CGameMap::isWalkByColAndRow(int col, int row) const { return !isBlockByColAndRow(col, row, false); }

bool CGameMap::isPureWalkByColAndRow(int col, int row) const
{
    const CAstarNode* node = m_pAstar ? m_pAstar->getNodeByColAndRow(col, row) : nullptr;
    // Compares the whole value with kWalk instead of asking isBlockNode, so a node with a
    // different value fails even where isBlockNode would let it pass. A cell without a node
    // answers true here, unlike in isBlockByColAndRow.
    return !node || node->value == CAstarNode::kWalk;
}

bool CGameMap::isAlphaByPos(int x, int y) const
{
    // The sign test comes before the lookup, so a negative position never reaches the path finder;
    // it simply answers false.
    const CAstarNode* node = m_pAstar && x >= 0 && y >= 0 ? m_pAstar->getGridNodeByPos(x, y) : nullptr;
    return node && node->isAlpha();
}

bool CGameMap::isAlphaByColAndRow(int col, int row) const
{
    const CAstarNode* node = m_pAstar ? m_pAstar->getNodeByColAndRow(col, row) : nullptr;
    return node && node->isAlpha();
}

bool CGameMap::isMaskByPos(int x, int y) const
{
    const CAstarNode* node = m_pAstar && x >= 0 && y >= 0 ? m_pAstar->getGridNodeByPos(x, y) : nullptr;
    return node && node->isMask();
}

int CGameMap::getGridValueByPos(int x, int y) const
{
    const CAstarNode* node = m_pAstar && x >= 0 && y >= 0 ? m_pAstar->getGridNodeByPos(x, y) : nullptr;
    // 0 also stands for a position without a node, so the result alone does not tell that case
    // from a node whose value is 0.
    return node ? node->value : 0;
}

engine::Vec2 CGameMap::getRoadDataByIndex(int index) const
{
    // An index outside 0 to getRoadDataSize() - 1 is logged and answered with (-1, -1), which
    // callers have to check for before using the point.
    if (index < 0 || index >= getRoadDataSize()) {
        engine::log("getRoadDataByIndex index:[%d] is error", index);
        return engine::Vec2(-1, -1);
    }
    return m_roadPoints[size_t(index)];
}

// Hands value to the path finder's OR call, while openDynamicGridByColAndRow passes 0 to its set
// call. The pair is therefore not symmetric: opening does not take back just the one value that
// was blocked.
void CGameMap::blockDynamicGridByColAndRow(int col, int row, int value)
{
    if (m_pAstar)
        m_pAstar->orDynamicGridByColAndRow(col, row, value);
}

void CGameMap::openDynamicGridByColAndRow(int col, int row)
{
    if (m_pAstar)
        m_pAstar->setDynamicGridByColAndRow(col, row, 0);
}

// --- dynamic blocks ---

DYBLOCK_STATE_INFO* CGameMap::findBlock(std::map<int32_t, DYBLOCK_STATE_INFO>& blocks, int index)
{
    const auto it = blocks.find(index);
    return it == blocks.end() ? nullptr : &it->second;
}

// pos is a place in the block's effect list, not an id. The pointer goes into that vector, so it
// must not be kept across a call that adds or removes effects.
const DYBLOCK_EFF_INFO* CGameMap::findEffect(const std::map<int32_t, DYBLOCK_STATE_INFO>& blocks, int index, int pos)
{
    const auto it = blocks.find(index);
    if (it == blocks.end() || pos < 0 || size_t(pos) >= it->second.effects.size())
        return nullptr;
    return &it->second.effects[size_t(pos)];
}

// Turns a position in ascending key order into the block's key, or -1 when there is no such
// position, so callers can count up from 0 until they get -1.
int CGameMap::orderedIndex(const std::map<int32_t, DYBLOCK_STATE_INFO>& blocks, int order)
{
    const auto it = nthEntry(blocks, order);
    return it == blocks.end() ? -1 : it->first;
}

// Fills in only the configured values. translucent and runningEff keep the struct's defaults, so
// code that replaces an existing effect has to deal with those two itself.
DYBLOCK_EFF_INFO CGameMap::makeEffect(int effId, int x, int y, int playMode, int scaleX, int scaleY, int rotation,
                                      int frameRate)
{
    DYBLOCK_EFF_INFO effect;
    effect.effId = effId;
    effect.x = x;
    effect.y = y;
    effect.playMode = playMode;
    effect.scaleX = scaleX;
    effect.scaleY = scaleY;
    effect.rotation = rotation;
    effect.frameRate = frameRate;
    return effect;
}

void CGameMap::getEffectInfo(const DYBLOCK_EFF_INFO* effect, int& effId, int& x, int& y, int& playMode, int& scaleX,
                             int& scaleY, int& rotation, int& frameRate)
{
    // All outputs are zeroed first, so a missing effect hands back zeros rather than the caller's
    // old values.
    effId = x = y = playMode = scaleX = scaleY = rotation = frameRate = 0;
    if (!effect)
        return;
    effId = effect->effId;
    x = effect->x;
    y = effect->y;
    playMode = effect->playMode;
    scaleX = effect->scaleX;
    scaleY = effect->scaleY;
    rotation = effect->rotation;
    frameRate = effect->frameRate;
}

// Starts or restarts each effect of the block and stores its handle in runningEff, where -1 means
// not running. It does not touch info.state, so callers decide whether the block counts as on.
void CGameMap::PlayDBEffect(DYBLOCK_STATE_INFO& info)
{
    MapPeers& peers = mapPeers();
    for (DYBLOCK_EFF_INFO& effect : info.effects) {
        // A running effect is ended before its handle is overwritten; otherwise nothing here could
        // end it later.
        if (effect.runningEff != -1)
            peers.endEffect(effect.runningEff);
        MapEffectStart start;
        start.resId = effect.effId;
        start.x = effect.x;
        start.y = effect.y;
        // playMode sets two flags: 1 gives no loop and no end on finish, 2 gives a loop with
        // endOnFinish set, and any other value gives a single run that ends on finish.
        start.loop = effect.playMode == 2;
        start.fps = effect.frameRate;
        start.endOnFinish = effect.playMode != 1;
        // The running effect is kept in 32 bits.
        effect.runningEff = int32_t(peers.startEffect(start));
        // Scales are stored as percentages, so 150 becomes 1.5. Scale, rotation and alpha are set
        // through the new handle, so they have to follow startEffect.
        peers.setEffectScale(effect.runningEff, effect.scaleX / 100.0f, effect.scaleY / 100.0f);
        peers.setEffectRotation(effect.runningEff, float(effect.rotation));
        peers.setEffectAlpha(effect.runningEff, effect.translucent ? kTranslucentAlpha : kOpaqueAlpha);
    }
}

void CGameMap::ClearDBEffect(DYBLOCK_STATE_INFO& info)
{
    for (DYBLOCK_EFF_INFO& effect : info.effects) {
        if (effect.runningEff == -1)
            continue;
        mapPeers().endEffect(effect.runningEff);
        // Resetting the handle makes a second clear harmless and lets SetDBEffectAlphaState see
        // that nothing is running.
        effect.runningEff = -1;
    }
}

// The full switch for one dynamic block: effects, stored state, path finder, then characters.
// Without a path finder, or when the state already matches, nothing happens at all, so repeated
// calls do not restart effects.
void CGameMap::SetDynamicBlockStateByInfo(DYBLOCK_STATE_INFO& info, bool on)
{
    if (!m_pAstar || info.state == on)
        return;
    if (on)
        PlayDBEffect(info);
    else
        ClearDBEffect(info);
    info.state = on;
    // The path finder is told before characters resume, so that their movement continues against
    // the new block state.
    m_pAstar->SetDynamicBlockState(info.index, on);
    mapPeers().resumeAllCharaMove();
}

void CGameMap::SetDynamicBlockState(int index, bool on)
{
    if (DYBLOCK_STATE_INFO* info = findBlock(m_dynamicBlocks, index))
        SetDynamicBlockStateByInfo(*info, on);
}

bool CGameMap::GetDynamicBlockState(int index) const
{
    const auto it = m_dynamicBlocks.find(index);
    return it != m_dynamicBlocks.end() && it->second.state;
}

void CGameMap::OpenAllDynamicBlock()
{
    // Every closed block goes through the full switch, so resumeAllCharaMove runs once per opened
    // block, and without a path finder all of them stay closed.
    for (auto& [index, info] : m_dynamicBlocks)
        if (!info.state)
            SetDynamicBlockStateByInfo(info, true);
}

// Does the switch's steps itself instead of calling SetDynamicBlockStateByInfo. Blocks thus get
// closed even without a path finder, and characters resume once at the end rather than once per
// block.
void CGameMap::CloseAllDynamicBlock()
{
    for (auto& [index, info] : m_dynamicBlocks) {
        if (!info.state)
            continue;
        ClearDBEffect(info);
        info.state = false;
        if (m_pAstar)
            m_pAstar->SetDynamicBlockState(index, false);
    }
    mapPeers().resumeAllCharaMove();
}

int CGameMap::GetDBIndexByOrder(int order) const { return orderedIndex(m_dynamicBlocks, order); }

// Plays the block's effects without changing its state or the path finder; an unknown index is
// ignored.
void CGameMap::PlayDBEffect(int index)
{
    if (DYBLOCK_STATE_INFO* info = findBlock(m_dynamicBlocks, index))
        PlayDBEffect(*info);
}

void CGameMap::ClearDBEffect(int index)
{
    if (DYBLOCK_STATE_INFO* info = findBlock(m_dynamicBlocks, index))
        ClearDBEffect(*info);
}

void CGameMap::AddDBEffectInfo(int index, int effId, int x, int y, int playMode, int scaleX, int scaleY,
                               int rotation, int frameRate)
{
    // operator[] creates the block on first use, and further calls with the same index append more
    // effects to it. The new effect is only recorded; it starts with the next PlayDBEffect.
    DYBLOCK_STATE_INFO& info = m_dynamicBlocks[index];
    // The index is stored in the entry as well, because SetDynamicBlockStateByInfo receives only
    // the info and passes info.index to the path finder.
    info.index = index;
    info.effects.push_back(makeEffect(effId, x, y, playMode, scaleX, scaleY, rotation, frameRate));
}

void CGameMap::ChangeDBEffectInfo(int index, int pos, int effId, int x, int y, int playMode, int scaleX,
                                  int scaleY, int rotation, int frameRate)
{
    DYBLOCK_STATE_INFO* info = findBlock(m_dynamicBlocks, index);
    if (!info || pos < 0 || size_t(pos) >= info->effects.size())
        return;
    // Has to come before the replacement, which overwrites runningEff and would lose the running
    // handle.
    ClearDBEffect(*info);
    DYBLOCK_EFF_INFO& effect = info->effects[size_t(pos)];
    // makeEffect does not take this flag, so it is carried over by hand to keep the effect's alpha
    // setting through the change.
    const bool translucent = effect.translucent;
    effect = makeEffect(effId, x, y, playMode, scaleX, scaleY, rotation, frameRate);
    effect.translucent = translucent;
    PlayDBEffect(*info);
}

void CGameMap::removeBlockEffect(std::map<int32_t, DYBLOCK_STATE_INFO>& blocks, int index, int pos)
{
    DYBLOCK_STATE_INFO* info = findBlock(blocks, index);
    if (!info)
        return;
    // Effects are ended while their entries still exist, since erasing an entry drops its handle.
    // Later entries then move down: removing pos 0 of three turns pos 1 into pos 0.
    ClearDBEffect(*info);
    if (pos < 0 || size_t(pos) >= info->effects.size())
        return;
    info->effects.erase(info->effects.begin() + pos);
    PlayDBEffect(*info);
}

void CGameMap::RemoveDBEffectInfo(int index, int pos) { removeBlockEffect(m_dynamicBlocks, index, pos); }

void CGameMap::SetDBEffectAlphaState(int index, int pos, bool translucent)
{
    DYBLOCK_STATE_INFO* info = findBlock(m_dynamicBlocks, index);
    if (!info || pos < 0 || size_t(pos) >= info->effects.size())
        return;
    DYBLOCK_EFF_INFO& effect = info->effects[size_t(pos)];
    if (effect.translucent == translucent)
        return;
    // The flag is kept even when the effect is not running; PlayDBEffect applies it at the next
    // start. A running one is updated at once, without a restart.
    effect.translucent = translucent;
    if (effect.runningEff != -1)
        mapPeers().setEffectAlpha(effect.runningEff, translucent ? kTranslucentAlpha : kOpaqueAlpha);
}

bool CGameMap::GetDBEffectAlphaState(int index, int pos) const
{
    const DYBLOCK_EFF_INFO* effect = findEffect(m_dynamicBlocks, index, pos);
    return effect && effect->translucent;
}

int CGameMap::GetDBEffectNum(int index) const
{
    const auto it = m_dynamicBlocks.find(index);
    return it == m_dynamicBlocks.end() ? 0 : int(it->second.effects.size());
}

// Despite the name, index is the block's key, not an order; GetDBIndexByOrder turns an order into
// that key. Only pos is a position.
void CGameMap::GetDBEffectInfoByOrder(int index, int pos, int& effId, int& x, int& y, int& playMode, int& scaleX,
                                      int& scaleY, int& rotation, int& frameRate) const
{
    getEffectInfo(findEffect(m_dynamicBlocks, index, pos), effId, x, y, playMode, scaleX, scaleY, rotation,
                  frameRate);
}

void CGameMap::ClearDynamicBlock()
{
    // Closing comes first because the handles needed to end effects, and the indices the path
    // finder is told about, disappear with the map.
    CloseAllDynamicBlock();
    m_dynamicBlocks.clear();
}

// --- mask blocks ---

void CGameMap::switchMaskBlock(DYBLOCK_STATE_INFO& info, bool on)
{
    if (info.state == on)
        return;
    if (on)
        PlayDBEffect(info);
    else
        ClearDBEffect(info);
    info.state = on;
}

void CGameMap::SetMaskBlockState(int index, bool on)
{
    if (DYBLOCK_STATE_INFO* info = findBlock(m_maskBlocks, index))
        switchMaskBlock(*info, on);
}

void CGameMap::OpenAllMaskBlock()
{
    for (auto& [index, info] : m_maskBlocks)
        switchMaskBlock(info, true);
}

void CGameMap::CloseAllMaskBlock()
{
    for (auto& [index, info] : m_maskBlocks)
        switchMaskBlock(info, false);
}

int CGameMap::GetMaskIndexByOrder(int order) const { return orderedIndex(m_maskBlocks, order); }

void CGameMap::AddMaskEffectInfo(int index, int effId, int x, int y, int playMode, int scaleX, int scaleY,
                                 int rotation, int frameRate)
{
    DYBLOCK_STATE_INFO& info = m_maskBlocks[index];
    info.index = index;
    // As with dynamic blocks, repeated calls for one index build up a list, and the effect is not
    // started here.
    info.effects.push_back(makeEffect(effId, x, y, playMode, scaleX, scaleY, rotation, frameRate));
}

void CGameMap::RemoveMaskEffectInfo(int index, int pos) { removeBlockEffect(m_maskBlocks, index, pos); }

int CGameMap::GetMaskEffectNum(int index) const
{
    const auto it = m_maskBlocks.find(index);
    return it == m_maskBlocks.end() ? 0 : int(it->second.effects.size());
}

void CGameMap::GetMaskEffectInfoByOrder(int index, int pos, int& effId, int& x, int& y, int& playMode, int& scaleX,
                                        int& scaleY, int& rotation, int& frameRate) const
{
    getEffectInfo(findEffect(m_maskBlocks, index, pos), effId, x, y, playMode, scaleX, scaleY, rotation, frameRate);
}

void CGameMap::ClearMaskBlock()
{
    // Ends the open blocks' effects while their handles are still stored.
    CloseAllMaskBlock();
    m_maskBlocks.clear();
}

// --- areas ---

bool CGameMap::AddArea(int id, const engine::Rect& rect) { return m_areas.emplace(id, rect).second; }

bool CGameMap::ChangeAreaRect(int id, const engine::Rect& rect)
{
    const auto it = m_areas.find(id);
    if (it == m_areas.end())
        return false;
    it->second = rect;
    return true;
}

bool CGameMap::DelArea(int id) { return m_areas.erase(id) != 0; }

void CGameMap::getAreaInfoByOrder(int order, int& id, engine::Rect& rect) const
{
    // On a bad order only id is set, to -1, and rect keeps what the caller had in it, so id must
    // be tested first.
    id = -1;
    const auto it = nthEntry(m_areas, order);
    if (it == m_areas.end())
        return;
    id = it->first;
    rect = it->second;
}

engine::Vec2 CGameMap::GetAreaCenterByIndex(int id) const
{
    const auto it = m_areas.find(id);
    if (it == m_areas.end())
        return engine::Vec2(0, 0);
    return engine::Vec2(it->second.getMidX(), it->second.getMidY());
}

// id 0 asks about any active area; another id must be both active and have a rectangle. With areas
// 1 and 2 stored and only 2 active, a point inside area 1 alone gives false for id 1 and for id 0.
bool CGameMap::IsInActiveArea(int id, int x, int y) const
{
    const engine::Vec2 point{float(x), float(y)};
    auto contains = [&](int areaId) {
        const auto it = m_areas.find(areaId);
        // An id may be active without having a rectangle; it then contains no point.
        return it != m_areas.end() && it->second.containsPoint(point);
    };
    if (id != 0)
        return m_activeAreas.count(id) != 0 && contains(id);
    for (int active : m_activeAreas)
        if (contains(active))
            return true;
    return false;
}

engine::Vec2 CGameMap::GetActiveAreaCenter() const
{
    // Takes the first active id that has a rectangle and skips the others; centres are not
    // averaged.
    for (int active : m_activeAreas)
        if (m_areas.count(active))
            return GetAreaCenterByIndex(active);
    return engine::Vec2(0, 0);
}

// --- paths ---

std::vector<engine::Vec2> CGameMap::findPath(int x0, int y0, int x1, int y1, bool withOccupancy)
{
    return m_pAstar ? m_pAstar->findPath(x0, y0, x1, y1, withOccupancy) : std::vector<engine::Vec2>();
}

std::vector<engine::Vec2> CGameMap::findStraightPath(int x0, int y0, int x1, int y1, bool& blocked)
{
    // Cleared up front so that blocked has a defined value even when there is no path finder to
    // set it.
    blocked = false;
    return m_pAstar ? m_pAstar->findStraightPath(x0, y0, x1, y1, blocked) : std::vector<engine::Vec2>();
}

engine::Vec2 CGameMap::getStraightPoint(int x0, int y0, int x1, int y1, int fromEnd, int dist, bool withOccupancy,
                                        bool shorten)
{
    if (!m_pAstar)
        return engine::Vec2(float(x0), float(y0));
    return m_pAstar->getStraightPoint(x0, y0, x1, y1, fromEnd, dist, withOccupancy, shorten);
}

// Delivers the path to the script point by point: one call with x and y for each point, then a
// closing call with 0 arguments passed. A path of three points makes four calls.
void CGameMap::findAstarPathByLua(int handler, int x0, int y0, int x1, int y1, bool withOccupancy)
{
    engine::log("findAstarPathByLua (%d,%d) - (%d,%d)", x0, y0, x1, y1);
    std::vector<engine::Vec2> path = findPath(x0, y0, x1, y1, withOccupancy);
    // An empty result falls back to the straight path. If that reports blocked, the function
    // returns without calling the handler even once, so the script cannot count on a closing call.
    if (path.empty()) {
        bool blocked = false;
        path = findStraightPath(x0, y0, x1, y1, blocked);
        if (blocked)
            return;
    }
    for (const engine::Vec2& point : path) {
        engine::log("findAstarPathByLua path:%f,%f", double(point.x), double(point.y));
        // The 2 is the number of values the lambda pushes, x first and then y; both must change
        // together.
        engine::callScriptWith(handler, 2, [&](engine::LuaStack& stack) {
            stack.pushFloat(point.x);
            stack.pushFloat(point.y);
        });
    }
    engine::callScriptHandler(handler, 0);
}

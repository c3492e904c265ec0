/*
 * Owns the running effects in a map from identifier to effect. Both start calls check the
 * composition, take an identifier, create the effect, attach it and then record it. Update steps
 * the recorded effects once a frame and drops the finished ones. Effects leave through
 * endAndDestroy, whether they finished, were ended by identifier or are being cleared.
 */
#include "FrameWork/FW_Effect/CAdvEffMgr.h"

#include "FrameWork/FW_Effect/CAdvEffect.h"

#include <memory>

namespace {

// The destructor is private, so a default deleter could not call it; getInstance supplies one from
// inside the class.
std::unique_ptr<CAdvEffMgr, void (*)(CAdvEffMgr*)> g_advEffMgr(nullptr, nullptr);

// Identifiers whose upper 32 bits exceed this start over.
constexpr int64_t kMaxUpperBits = 65535;

} // namespace

CAdvEffMgr* CAdvEffMgr::getInstance()
{
    if (!g_advEffMgr)
        g_advEffMgr = {new CAdvEffMgr(), [](CAdvEffMgr* manager) { delete manager; }};
    return g_advEffMgr.get();
}

void CAdvEffMgr::destroyInstance() { g_advEffMgr.reset(); }

CAdvEffMgr::~CAdvEffMgr() { ClearAllAdvEff(); }

// With min 50, max 100 and r 130 the result is 50 + 130 % 50 = 80, so max itself is not reached.
// The difference is taken in 64 bits because two distant ints could overflow.
int CAdvEffMgr::RangedValue(int min, int max, int32_t r)
{
    if (max == 0)
        return min;
    const int64_t difference = int64_t{max} - min;
    return difference == 0 ? min : int(min + r % difference);
}

// With base 100, spread 20 and r 37 the result is 100 + 10 - 17 = 93; the possible results run
// from 91 to 110.
int CAdvEffMgr::SpreadValue(int base, int spread, int32_t r)
{
    if (spread == 0)
        return base;
    return int(int64_t{base} + spread / 2 - r % spread);
}

bool CAdvEffMgr::LoadAdvEffData() { return m_dataMgr.Init(); }

int64_t CAdvEffMgr::takeUniqueId()
{
    if ((m_nextId >> 32) > kMaxUpperBits)
        m_nextId = kFirstUniqueId;
    return m_nextId++;
}

CAdvEffect* CAdvEffMgr::create(int id, int dir, bool loop, int posType, int x, int y)
{
    // The new object's first reference belongs to the manager until endAndDestroy releases it. The
    // data must be set before the rest, because SetAdvEffData calls End, which resets direction
    // and position.
    auto* effect = new CAdvEffect();
    effect->SetAdvEffData(m_dataMgr.GetData(id));
    effect->SetDir(dir);
    effect->SetLoopState(loop);
    effect->SetPosType(posType);
    effect->SetPos(x, y);
    return effect;
}

void CAdvEffMgr::record(int64_t uniqueId, CAdvEffect* effect, int zType, bool endOnFinish)
{
    effect->SetZType(zType);
    effect->SetGlobalScale(m_globalScale);
    m_running[uniqueId] = Running{effect, endOnFinish};
}

int64_t CAdvEffMgr::StartAdvEff(int id, int x, int y, int posType, int dir, bool loop, int layer, int zType,
                                bool endOnFinish)
{
    // Checked before an identifier is taken, so a refused start uses up no number.
    if (!m_dataMgr.IsDataExsit(id))
        return kNoEffect;
    const int64_t uniqueId = takeUniqueId();
    CAdvEffect* effect = create(id, dir, loop, posType, x, y);
    effect->StartToLayer(layer);
    record(uniqueId, effect, zType, endOnFinish);
    return uniqueId;
}

int64_t CAdvEffMgr::StartAdvEffAttach(int id, engine::Node* node, int x, int y, int dir, bool loop, int zType,
                                      bool endOnFinish)
{
    if (!node || !m_dataMgr.IsDataExsit(id))
        return kNoEffect;
    const int64_t uniqueId = takeUniqueId();
    CAdvEffect* effect = create(id, dir, loop, CAdvEffect::POS_PARENT, x, y);
    effect->StartToNode(node);
    record(uniqueId, effect, zType, endOnFinish);
    return uniqueId;
}

CAdvEffMgr::RunningMap::iterator CAdvEffMgr::endAndDestroy(RunningMap::iterator running)
{
    CAdvEffect* effect = running->second.effect;
    // The entry goes first, so a lookup made while the effect shuts down no longer finds it.
    // Erasing also yields the next entry, which lets the loops below continue after a removal.
    const auto next = m_running.erase(running);
    effect->End();
    effect->release();
    return next;
}

void CAdvEffMgr::EndAdvEff(int64_t uniqueId)
{
    const auto running = m_running.find(uniqueId);
    if (running != m_running.end())
        endAndDestroy(running);
}

bool CAdvEffMgr::HasEffect(int64_t uniqueId) const { return m_running.contains(uniqueId); }

CAdvEffect* CAdvEffMgr::GetEffect(int64_t uniqueId) const
{
    const auto running = m_running.find(uniqueId);
    return running == m_running.end() ? nullptr : running->second.effect;
}

void CAdvEffMgr::SetEffectPos(int64_t uniqueId, int x, int y)
{
    if (CAdvEffect* effect = GetEffect(uniqueId))
        effect->SetPos(x, y);
}

void CAdvEffMgr::SetGlobalScale(float scale)
{
    m_globalScale = scale;
    for (auto& [id, running] : m_running)
        running.effect->SetGlobalScale(scale);
}

void CAdvEffMgr::Update(float seconds)
{
    if (m_paused)
        return;
    for (auto running = m_running.begin(); running != m_running.end();) {
        CAdvEffect* effect = running->second.effect;
        // Repeated each frame, so a global scale set directly on an effect lasts only until the
        // next unpaused update.
        effect->SetGlobalScale(m_globalScale);
        effect->Update(seconds);
        // Without endOnFinish a finished effect stays recorded, and its pointer valid, until
        // EndAdvEff or ClearAllAdvEff.
        if (running->second.endOnFinish && effect->IsFinish())
            running = endAndDestroy(running);
        else
            ++running;
    }
}

void CAdvEffMgr::ClearAllAdvEff()
{
    for (auto running = m_running.begin(); running != m_running.end();)
        running = endAndDestroy(running);
}

/*
 * Runs simple effects from start to end and lets callers steer them by identifier. A start takes
 * an object from the pool, configures it from the display defaults, attaches it and records it in
 * the running map; Update advances the recorded effects and sends finished or detached ones back
 * through endAndPool. The per-effect setters look the identifier up in the same map, so they stop
 * reaching an object once it has ended. The defaults table is read at each start, and changing it
 * does not touch effects already running.
 */
#include "FrameWork/FW_Effect/CSimpleEffMgr.h"

#include "FrameWork/FW_Effect/CSimpleEffect.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

// The deleter is a function pointer because the destructor is private: the lambda in getInstance
// is written inside a member and so may call delete. The null deleter given here is never called,
// since reset skips it while the pointer is null.
std::unique_ptr<CSimpleEffMgr, void (*)(CSimpleEffMgr*)> g_effMgr(nullptr, nullptr);

constexpr const char* kEffectSearchPath = "assets/effect";

void addEffectSearchPath()
{
    auto& files = engine::FileUtils::getInstance();
    const auto paths = files.getSearchPaths();
    // The path is looked for in its form with a trailing slash, so that a manager created again
    // after destroyInstance does not add the folder twice.
    const std::string kept = std::string(kEffectSearchPath) + "/";
    if (std::find(paths.begin(), paths.end(), kept) == paths.end())
        files.addSearchPath(kEffectSearchPath);
}

} // namespace

CSimpleEffMgr* CSimpleEffMgr::getInstance()
{
    if (!g_effMgr)
        g_effMgr = {new CSimpleEffMgr(), [](CSimpleEffMgr* manager) { delete manager; }};
    return g_effMgr.get();
}

void CSimpleEffMgr::destroyInstance() { g_effMgr.reset(); }

CSimpleEffMgr::CSimpleEffMgr()
{
    addEffectSearchPath();
    m_spareNodes.reserve(kPoolSize);
    m_fadeEnds.reserve(kPoolSize);
}

CSimpleEffMgr::~CSimpleEffMgr() { Destroy(); }

// ---- identifiers, pool and the running map

int64_t CSimpleEffMgr::takeUniqueId()
{
    // A looping effect can outlive a whole round of identifiers; its identifier is skipped rather
    // than handed out twice.
    for (;;) {
        // With kMaxUniqueId at 16777215, that value is still handed out; the counter then stands
        // at 16777216 and restarts at 1.
        if (m_nextId > kMaxUniqueId)
            m_nextId = 1;
        const int64_t id = m_nextId++;
        if (!m_running.contains(keyOf(id)))
            return id;
    }
}

CSimpleEffect* CSimpleEffMgr::takeFromPool()
{
    if (m_poolCount == 0)
        return new CSimpleEffect();
    // The pool is a ring. With the head at 20 and three idle objects, they sit in slots 20, 0 and
    // 1, and the next one returned goes to (20 + 3) % 21 = 2.
    CSimpleEffect* effect = m_pool[m_poolHead];
    m_pool[m_poolHead] = nullptr;
    m_poolHead = (m_poolHead + 1) % kPoolSize;
    --m_poolCount;
    return effect;
}

void CSimpleEffMgr::returnToPool(CSimpleEffect* effect)
{
    if (m_poolCount >= kPoolSize) {
        discard(effect);
        return;
    }
    m_pool[(m_poolHead + m_poolCount) % kPoolSize] = effect;
    ++m_poolCount;
}

void CSimpleEffMgr::discard(CSimpleEffect* effect)
{
    // The pool held the creation reference, so a higher count means something else still holds the
    // object. It is logged, and only our own reference is given up.
    if (effect->getReferenceCount() > 1)
        engine::log("error release:%d", effect->GetSerial());
    effect->release();
}

bool CSimpleEffMgr::IsPooled(const CSimpleEffect* effect) const
{
    for (size_t i = 0; i < m_poolCount; ++i)
        if (m_pool[(m_poolHead + i) % kPoolSize] == effect)
            return true;
    return false;
}

void CSimpleEffMgr::record(int64_t uniqueId, const EffExecInfo& info)
{
    if (m_spareNodes.empty()) {
        m_running.emplace(keyOf(uniqueId), info);
        return;
    }
    // A map node left by an ended effect is given the new key and contents. The key can be changed
    // only while the node is outside the map.
    RunningMap::node_type node = std::move(m_spareNodes.back());
    m_spareNodes.pop_back();
    node.key() = keyOf(uniqueId);
    node.mapped() = info;
    m_running.insert(std::move(node));
}

CSimpleEffMgr::RunningMap::iterator CSimpleEffMgr::endAndPool(RunningMap::iterator running)
{
    CSimpleEffect* effect = running->second.effect;
    // Taken before the extract, which invalidates the iterator to this entry but leaves its
    // neighbours valid. Callers walking the map must go on from the returned iterator.
    const auto next = std::next(running);
    m_spareNodes.push_back(m_running.extract(running));
    // End clears the object and detaches it from its parent before it goes to the pool, so an idle
    // object holds no display state and no parent's reference.
    effect->End();
    returnToPool(effect);
    return next;
}

CSimpleEffect* CSimpleEffMgr::find(int64_t uniqueId) const
{
    // kNoEffect can be passed in: its key is -1, which is not handed out while identifiers count
    // up from 1, so the lookup finds nothing.
    const auto running = m_running.find(keyOf(uniqueId));
    return running == m_running.end() ? nullptr : running->second.effect;
}

// ---- starting and ending

bool CSimpleEffMgr::sharesGlobalScale(int32_t scaleGroup) const
{
    return m_scaleGroup == 0 || m_scaleGroup == scaleGroup;
}

void CSimpleEffMgr::configure(CSimpleEffect* effect, int resId, int x, int y, int posType, int dir, bool loop,
                              int fps)
{
    // The order matters. SetEffectID resets the direction type and the spot, so both must be set
    // after it, and SetDir picks the art by the direction type already set.
    effect->SetEffectID(resId);
    effect->SetDirType(GetEffInfoDirType(resId));
    effect->SetDir(dir);
    effect->SetLoopState(loop);
    effect->SetPosType(posType);
    effect->SetPos(x, y);
    int spotX = 0, spotY = 0;
    GetEffInfoSpot(resId, spotX, spotY);
    effect->SetSpot(spotX, spotY);
    // 0 asks for the default rate. A negative rate is passed on and plays the animation backwards.
    effect->SetFPS(fps != 0 ? fps : int(GetEffInfoFPS(resId)));
    effect->SetOrgScale(GetEffInfoScale(resId));
}

int64_t CSimpleEffMgr::StartSimpleEff(int resId, int x, int y, int posType, int dir, bool loop, int fps, int layer,
                                      int zType, bool endOnFinish, int scaleGroup)
{
    const int64_t uniqueId = takeUniqueId();
    CSimpleEffect* effect = takeFromPool();
    configure(effect, resId, x, y, posType, dir, loop, fps);
    effect->StartToLayer(layer);
    effect->SetZType(zType);
    if (sharesGlobalScale(scaleGroup))
        effect->SetGlobalScale(m_globalScale);
    record(uniqueId, EffExecInfo{effect, endOnFinish, scaleGroup, resId});
    return uniqueId;
}

int64_t CSimpleEffMgr::StartSimpleEffAttach(int resId, engine::Node* node, int x, int y, int dir, bool loop, int fps,
                                            int zType, bool endOnFinish, int scaleGroup)
{
    if (!node)
        return kNoEffect;
    const int64_t uniqueId = takeUniqueId();
    CSimpleEffect* effect = takeFromPool();
    configure(effect, resId, x, y, CSimpleEffect::POS_PARENT, dir, loop, fps);
    effect->StartToNode(node);
    effect->SetZType(zType);
    if (sharesGlobalScale(scaleGroup))
        effect->SetGlobalScale(m_globalScale);
    // A looping effect drops endOnFinish, so it stays even when its art is missing and the effect
    // reports its end at once. It still goes when ended by a caller or when it loses its parent.
    record(uniqueId, EffExecInfo{effect, endOnFinish && !loop, scaleGroup, resId});
    return uniqueId;
}

void CSimpleEffMgr::EndSimpleEff(int64_t uniqueId)
{
    const auto running = m_running.find(keyOf(uniqueId));
    if (running != m_running.end())
        endAndPool(running);
}

void CSimpleEffMgr::FadeEndSimpleEff(int64_t uniqueId, float seconds)
{
    CSimpleEffect* effect = find(uniqueId);
    if (!effect)
        return;
    // The effect only fades; the removal is timed separately in m_fadeEnds, with Update counting
    // both down by the same dt.
    effect->FadeOut(seconds, 0);
    m_fadeEnds.emplace_back(keyOf(uniqueId), seconds);
}

void CSimpleEffMgr::ClearAllSimpelEff(int scaleGroup)
{
    for (auto running = m_running.begin(); running != m_running.end();) {
        const int32_t group = running->second.scaleGroup;
        if (scaleGroup == 0 || group == 0 || group == scaleGroup)
            running = endAndPool(running);
        else
            ++running;
    }
}

void CSimpleEffMgr::Destroy()
{
    // Running effects must end first, because ending them refills the pool that the next loop
    // empties. Those beyond the pool's 21 places are discarded on the way.
    ClearAllSimpelEff(0);
    while (m_poolCount > 0)
        discard(takeFromPool());
    m_fadeEnds.clear();
}

// ---- the frame

void CSimpleEffMgr::Update(float dt)
{
    // While paused neither the fade countdowns nor the effects move. An effect started meanwhile
    // gets its art looked up at the first update after Resume.
    if (m_paused)
        return;
    for (size_t i = 0; i < m_fadeEnds.size();) {
        m_fadeEnds[i].second -= dt;
        // The entry goes only once the time is below zero: 0.5 seconds at steps of 0.25 reaches 0
        // on the second frame and ends on the third, after the fade has arrived at its last value.
        if (m_fadeEnds[i].second < 0) {
            const int32_t key = m_fadeEnds[i].first;
            // The next entry slides into slot i, so the index is not advanced here.
            m_fadeEnds.erase(m_fadeEnds.begin() + std::ptrdiff_t(i));
            EndSimpleEff(key);
        } else {
            ++i;
        }
    }
    for (auto running = m_running.begin(); running != m_running.end();) {
        CSimpleEffect* effect = running->second.effect;
        effect->Update(dt);
        // Checked after the effect's own update, so one whose art is missing can leave in the same
        // frame. An effect without a parent goes whatever its flags say, which covers a node that
        // was destroyed or cleared under it.
        if ((running->second.endOnFinish && effect->IsFinish()) || !effect->getParent())
            running = endAndPool(running);
        else
            ++running;
    }
}

void CSimpleEffMgr::Pause()
{
    m_paused = true;
    for (auto& [key, info] : m_running)
        info.effect->Pause();
}

void CSimpleEffMgr::Resume()
{
    m_paused = false;
    for (auto& [key, info] : m_running)
        info.effect->Resume();
}

void CSimpleEffMgr::SetGlobalScale(float scale, int scaleGroup)
{
    m_globalScale = scale;
    m_scaleGroup = scaleGroup;
    for (auto& [key, info] : m_running) {
        // With group 3 chosen, an effect of group 5 goes back to 1 while those of groups 3 and 0
        // take the scale. With group 0 chosen, all running effects take it.
        const bool otherGroup = m_scaleGroup != 0 && info.scaleGroup != 0 && info.scaleGroup != m_scaleGroup;
        info.effect->SetGlobalScale(otherGroup ? 1.0f : scale);
    }
}

// ---- one running effect by identifier

CSimpleEffect* CSimpleEffMgr::GetEffect(int64_t uniqueId) const { return find(uniqueId); }
bool CSimpleEffMgr::HasEffect(int64_t uniqueId) const { return find(uniqueId) != nullptr; }

int CSimpleEffMgr::GetEffectResIdByUniqueId(int64_t uniqueId) const
{
    const auto running = m_running.find(keyOf(uniqueId));
    return running == m_running.end() ? -1 : running->second.resId;
}

void CSimpleEffMgr::SetEffectPos(int64_t uniqueId, int x, int y)
{
    // Like the setters below, a call for an identifier with no running effect does nothing.
    if (CSimpleEffect* effect = find(uniqueId))
        effect->SetPos(x, y);
}

void CSimpleEffMgr::GetEffectPos(int64_t uniqueId, int& x, int& y) const
{
    // Without an effect x and y keep what the caller put in them, so give them a value first;
    // GetEffectSpot zeroes them instead.
    if (CSimpleEffect* effect = find(uniqueId))
        effect->GetPos(x, y);
}

void CSimpleEffMgr::SetEffectSpot(int64_t uniqueId, int x, int y)
{
    if (CSimpleEffect* effect = find(uniqueId))
        effect->SetSpot(x, y);
}

void CSimpleEffMgr::GetEffectSpot(int64_t uniqueId, int& x, int& y) const
{
    x = y = 0;
    if (CSimpleEffect* effect = find(uniqueId))
        effect->GetSpot(x, y);
}

void CSimpleEffMgr::SetEffectDir(int64_t uniqueId, int dir)
{
    if (CSimpleEffect* effect = find(uniqueId))
        effect->SetDir(dir);
}

void CSimpleEffMgr::SetEffectColor(int64_t uniqueId, int r, int g, int b)
{
    if (CSimpleEffect* effect = find(uniqueId))
        effect->SetColor(r, g, b);
}

void CSimpleEffMgr::ResetEffectColor(int64_t uniqueId)
{
    if (CSimpleEffect* effect = find(uniqueId))
        effect->ResetColor();
}

void CSimpleEffMgr::SetEffectHSLColor(int64_t uniqueId, float h, float s, float l)
{
    if (CSimpleEffect* effect = find(uniqueId))
        effect->SetHSLColor(h, s, l);
}

void CSimpleEffMgr::ResetEffectHSLColor(int64_t uniqueId)
{
    if (CSimpleEffect* effect = find(uniqueId))
        effect->ResetHSLColor();
}

void CSimpleEffMgr::SetEffectAlpha(int64_t uniqueId, int alpha)
{
    // 255 becomes 1.0, which the effect treats as fully opaque.
    if (CSimpleEffect* effect = find(uniqueId))
        effect->SetAlpha(float(alpha) / 255.0f);
}

void CSimpleEffMgr::SetEffectBlendMode(int64_t uniqueId, int mode)
{
    if (CSimpleEffect* effect = find(uniqueId))
        effect->SetBlendMode(mode);
}

void CSimpleEffMgr::SetEffectFrameBound(int64_t uniqueId, int first, int last)
{
    if (CSimpleEffect* effect = find(uniqueId))
        effect->SetFrameBound(first, last);
}

void CSimpleEffMgr::SetEffectRotation(int64_t uniqueId, float degrees)
{
    if (CSimpleEffect* effect = find(uniqueId))
        effect->SetRotation(degrees);
}

void CSimpleEffMgr::SetEffectScale(int64_t uniqueId, float scale)
{
    if (CSimpleEffect* effect = find(uniqueId))
        effect->SetScale(scale);
}

void CSimpleEffMgr::SetEffectScaleEx(int64_t uniqueId, float scaleX, float scaleY)
{
    if (CSimpleEffect* effect = find(uniqueId))
        effect->SetScaleEx(scaleX, scaleY);
}

void CSimpleEffMgr::SetEffectZType(int64_t uniqueId, int zType)
{
    if (CSimpleEffect* effect = find(uniqueId))
        effect->SetZType(zType);
}

void CSimpleEffMgr::SetEffectFPS(int64_t uniqueId, int fps)
{
    if (CSimpleEffect* effect = find(uniqueId))
        effect->SetFPS(fps);
}

void CSimpleEffMgr::SetEffectVisible(int64_t uniqueId, bool visible)
{
    if (CSimpleEffect* effect = find(uniqueId))
        effect->setVisible(visible);
}

void CSimpleEffMgr::SetEffectFade(int64_t uniqueId, bool fadeIn, float seconds, float alpha)
{
    CSimpleEffect* effect = find(uniqueId);
    if (!effect)
        return;
    // The alpha is the starting value of a fade in, which ends at 1, but the final value of a fade
    // out, which starts at 1.
    if (fadeIn)
        effect->FadeIn(seconds, alpha);
    else
        effect->FadeOut(seconds, alpha);
}

engine::Rect CSimpleEffMgr::GetEffectBoundingBox(int64_t uniqueId) const
{
    const CSimpleEffect* effect = find(uniqueId);
    return effect ? effect->GetRect() : engine::Rect();
}

void CSimpleEffMgr::ShowSelBox(int64_t uniqueId, bool show, const engine::Rect& rect)
{
    if (CSimpleEffect* effect = find(uniqueId))
        effect->ShowSelBox(show, rect);
}

// ---- display defaults

void CSimpleEffMgr::LoadAllEffInfo()
{
    // Cleared first, so entries absent from the file do not survive a reload.
    m_effInfo.clear();
    const engine::Data bytes = engine::FileUtils::getInstance().getDataFromFile(effinfo::kFilePath);
    engine::log("LoadAllEffInfo");
    effinfo::readTable(bytes.data(), static_cast<unsigned>(bytes.size()), m_effInfo);
}

// An editing aid: saved under the writable folder, which the game searches before its packs.
void CSimpleEffMgr::SaveAllEffInfo() const
{
    const std::string writable = engine::FileUtils::getInstance().getWritablePath();
    const std::filesystem::path path = std::filesystem::path(writable) / effinfo::kFilePath;
    std::error_code ignored;
    // An error here is not looked at, because a folder that could not be made shows up as a failed
    // save below.
    std::filesystem::create_directories(path.parent_path(), ignored);
    if (!effinfo::writeTable(m_effInfo).SaveToFile(path.string()))
        engine::log("<CSimpleEffMgr::SaveAllEffInfo> cannot write %s", path.string().c_str());
}

const EffInfo* CSimpleEffMgr::findEffInfo(int resId) const
{
    const auto found = m_effInfo.find(resId);
    return found == m_effInfo.end() ? nullptr : &found->second;
}

void CSimpleEffMgr::SetEffInfo(int resId, int spotX, int spotY, int fps)
{
    const auto found = m_effInfo.find(resId);
    if (found == m_effInfo.end()) {
        // Scale 0 means not set: GetEffInfoScale answers with the default percentage until
        // SetEffInfoScale stores another value.
        m_effInfo[resId] = EffInfo{resId, spotX, spotY, fps, 0, 0};
        return;
    }
    found->second.spotX = spotX;
    found->second.spotY = spotY;
    found->second.fps = fps;
}

bool CSimpleEffMgr::SetEffInfoScale(int resId, int percent)
{
    const auto found = m_effInfo.find(resId);
    if (found == m_effInfo.end())
        return false;
    found->second.scale = percent;
    return true;
}

void CSimpleEffMgr::SetEffDirType(int resId, int type)
{
    const auto found = m_effInfo.find(resId);
    if (found != m_effInfo.end())
        found->second.dirType = type;
}

void CSimpleEffMgr::ResetAllEffScale()
{
    for (auto& [id, info] : m_effInfo)
        info.scale = 100;
}

void CSimpleEffMgr::GetEffInfoSpot(int resId, int& x, int& y) const
{
    const EffInfo* info = findEffInfo(resId);
    x = info ? info->spotX : effinfo::kDefaultSpotX;
    y = info ? info->spotY : effinfo::kDefaultSpotY;
}

float CSimpleEffMgr::GetEffInfoFPS(int resId) const
{
    const EffInfo* info = findEffInfo(resId);
    return float(info ? info->fps : effinfo::kDefaultFps);
}

float CSimpleEffMgr::GetEffInfoScale(int resId) const
{
    const EffInfo* info = findEffInfo(resId);
    // A stored 150 gives 1.5; a missing entry and a stored 0 both take the default.
    const int percent = info && info->scale != 0 ? info->scale : effinfo::kDefaultScalePercent;
    return float(percent) / 100.0f;
}

int CSimpleEffMgr::GetEffInfoDirType(int resId) const
{
    const EffInfo* info = findEffInfo(resId);
    return info ? info->dirType : 0;
}

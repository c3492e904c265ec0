/*
 * Decides when the frames and textures of loaded property lists may go. A list has one entry with
 * a use count, a resident flag and the time of its last reference change. The frame call starts a
 * pass once the interval is over, the pass picks entries that are neither counted nor resident,
 * and the load manager removes their frames and textures. An entry leaves the map before its list
 * is released.
 */
#include "FrameWork/FW_Loader/CSmartResMgr.h"

#include "FrameWork/FW_Loader/CLoadMgr.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/resources/TextureCache.h"

#include <memory>

namespace {

std::unique_ptr<CSmartResMgr> g_smartResMgr;

} // namespace

CSmartResMgr* CSmartResMgr::getInstance()
{
    if (!g_smartResMgr)
        g_smartResMgr.reset(new CSmartResMgr());
    return g_smartResMgr.get();
}

void CSmartResMgr::destroyInstance() { g_smartResMgr.reset(); }

CSmartResMgr::CSmartResMgr() : m_lastRelease(engine::Clock::nowMs()) {}

void CSmartResMgr::AddPlistRef(const std::string& name, bool resident)
{
    auto [entry, isNew] = m_refs.try_emplace(name);
    PlistRef& ref = entry->second;
    ref.lastUse = engine::Clock::nowMs();
    if (isNew) {
        ref.name = name;
        ref.count = resident ? 0 : 1;
        ref.resident = resident;
    } else if (resident) {
        // The count stays as it is: flag and count are independent, so a list held both ways needs
        // both releases before UpdatePlistRes takes it.
        ref.resident = true;
    } else {
        ++ref.count;
    }
}

void CSmartResMgr::DecPlistRef(const std::string& name, bool resident)
{
    const auto entry = m_refs.find(name);
    if (entry == m_refs.end()) {
        if (!resident)
            engine::log("DecAnimationRef Error 0!");
        return;
    }
    PlistRef& ref = entry->second;
    ref.lastUse = engine::Clock::nowMs();
    if (resident)
        ref.resident = false;
    else if (ref.count == 0)
        engine::log("DecAnimationRef Error 1!");
    else
        --ref.count;
}

void CSmartResMgr::UpdateRes()
{
    const int64_t now = engine::Clock::nowMs();
    if (now - m_lastRelease < m_releaseInterval)
        return;
    // Lists go first, so textures that only their frames kept in use can be dropped by the next
    // call in the same pass.
    UpdatePlistRes(false);
    engine::TextureCache::getInstance().removeUnusedTextures();
    m_lastRelease = now;
}

bool CSmartResMgr::isReleasable(const PlistRef& ref, bool waitForIdle, int64_t now) const
{
    if (ref.count != 0 || ref.resident)
        return false;
    return !waitForIdle || now - ref.lastUse > m_idleTime;
}

void CSmartResMgr::release(const std::string& name) { CLoadMgr::getInstance()->RemovePlistFrame(name, true, true); }

void CSmartResMgr::UpdatePlistRes(bool force)
{
    const size_t entries = m_refs.size();
    // Decided once before the walk: with 151 entries nothing waits, even after releases bring the
    // map down to 150 or fewer.
    const bool waitForIdle = !force && entries <= kIdleWaitLimit;
    const int64_t now = engine::Clock::nowMs();
    int released = 0;
    for (auto it = m_refs.begin(); it != m_refs.end() && released < kMaxReleasesPerPass;) {
        if (!isReleasable(it->second, waitForIdle, now)) {
            ++it;
            continue;
        }
        // Copied because erase destroys the key that release still needs.
        const std::string name = it->first;
        it = m_refs.erase(it);
        release(name);
        ++released;
    }
    engine::log("CSmartResMgr::UpdatePlistRes: removing unused textureSize: %d~~~~~~~~num:%d", int(entries), released);
}

void CSmartResMgr::RemoveAllPlistRes(bool)
{
    for (auto it = m_refs.begin(); it != m_refs.end();) {
        if (it->second.count != 0) {
            ++it;
            continue;
        }
        const std::string name = it->first;
        it = m_refs.erase(it);
        release(name);
    }
}

void CSmartResMgr::Reset() { m_lastRelease = engine::Clock::nowMs(); }

void CSmartResMgr::setNextReleaseTime(int seconds)
{
    // Backdates the last pass so that the interval ends after the given time: 10 seconds with a
    // 60000 ms interval stores now - 50000.
    m_lastRelease = engine::Clock::nowMs() + int64_t(seconds) * 1000 - m_releaseInterval;
}

void CSmartResMgr::printList() const
{
    engine::log("**********CSmartResMgr::printList");
    for (const auto& entry : m_refs)
        engine::log("animation:%s", entry.first.c_str());
    engine::log("###########CSmartResMgr::printList");
}

const PlistRef* CSmartResMgr::findRef(const std::string& name) const
{
    const auto entry = m_refs.find(name);
    return entry == m_refs.end() ? nullptr : &entry->second;
}

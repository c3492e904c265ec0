#pragma once
// Owns every running simple effect: hands out the 64-bit identifiers callers name them by, keeps
// idle effect objects in a small pool, holds the display defaults of eff_info.bin, and advances,
// fades and removes effects once per frame. Main thread only.

#include "FrameWork/FW_Effect/EffInfo.h"
#include "engine/base/Geometry.h"

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace engine {
class Node;
}
class CSimpleEffect;

// One running effect.
struct EffExecInfo {
    CSimpleEffect* effect = nullptr;
    bool endOnFinish = true;
    // 0 = none.
    int32_t scaleGroup = 0;
    int32_t resId = -1;
};

class CSimpleEffMgr {
public:
    // Identifiers run 1 to this and then wrap.
    static constexpr int64_t kMaxUniqueId = 16777215;
    // Idle objects kept for reuse; one more returned is destroyed.
    static constexpr size_t kPoolSize = 21;
    static constexpr int64_t kNoEffect = -1;

    static CSimpleEffMgr* getInstance();
    // Ends everything and forgets the manager (process exit, tests).
    static void destroyInstance();

    // A map effect; the identifier, or -1. fps 0 takes the effect's default.
    int64_t StartSimpleEff(int resId, int x, int y, int posType = 0, int dir = 2, bool loop = false, int fps = 0,
                           int layer = 2, int zType = 0, bool endOnFinish = true, int scaleGroup = 0);
    // An effect in a node's coordinates; -1 for a null node. A looping one never ends by itself.
    int64_t StartSimpleEffAttach(int resId, engine::Node* node, int x, int y, int dir = 2, bool loop = false,
                                 int fps = 0, int zType = 1, bool endOnFinish = true, int scaleGroup = 0);
    void EndSimpleEff(int64_t uniqueId);
    // Fades to alpha 0 over the time, then ends the effect.
    void FadeEndSimpleEff(int64_t uniqueId, float seconds);
    // Group 0: every effect; otherwise the effects of that group and of group 0.
    void ClearAllSimpelEff(int scaleGroup = 0);
    // Ends all effects and destroys the pooled objects.
    void Destroy();
    // Once per frame.
    void Update(float dt);
    void Pause();
    void Resume();
    bool IsPaused() const { return m_paused; }
    // Effects of other groups than this one (when it is not 0) and not of group 0 get scale 1.
    void SetGlobalScale(float scale, int scaleGroup = 0);
    float GetGlobalScale() const { return m_globalScale; }
    int GetScaleGroup() const { return m_scaleGroup; }

    CSimpleEffect* GetEffect(int64_t uniqueId) const;
    bool HasEffect(int64_t uniqueId) const;
    int GetEffectResIdByUniqueId(int64_t uniqueId) const;
    void SetEffectPos(int64_t uniqueId, int x, int y);
    void GetEffectPos(int64_t uniqueId, int& x, int& y) const;
    void SetEffectSpot(int64_t uniqueId, int x, int y);
    // 0, 0 for an identifier without an effect.
    void GetEffectSpot(int64_t uniqueId, int& x, int& y) const;
    void SetEffectDir(int64_t uniqueId, int dir);
    void SetEffectColor(int64_t uniqueId, int r, int g, int b);
    void ResetEffectColor(int64_t uniqueId);
    void SetEffectHSLColor(int64_t uniqueId, float h, float s, float l);
    void ResetEffectHSLColor(int64_t uniqueId);
    // 0 to 255.
    void SetEffectAlpha(int64_t uniqueId, int alpha);
    void SetEffectBlendMode(int64_t uniqueId, int mode);
    void SetEffectFrameBound(int64_t uniqueId, int first, int last);
    void SetEffectRotation(int64_t uniqueId, float degrees);
    void SetEffectScale(int64_t uniqueId, float scale);
    // scaleY 0 means the same as scaleX.
    void SetEffectScaleEx(int64_t uniqueId, float scaleX, float scaleY);
    void SetEffectZType(int64_t uniqueId, int zType);
    void SetEffectFPS(int64_t uniqueId, int fps);
    void SetEffectVisible(int64_t uniqueId, bool visible);
    void SetEffectFade(int64_t uniqueId, bool fadeIn, float seconds, float alpha);
    engine::Rect GetEffectBoundingBox(int64_t uniqueId) const;
    void ShowSelBox(int64_t uniqueId, bool show, const engine::Rect& rect);

    void LoadAllEffInfo();
    void SaveAllEffInfo() const;
    // Updates the registration point and frame rate, or adds an entry with scale 0, type 0.
    void SetEffInfo(int resId, int spotX, int spotY, int fps);
    // False when the effect has no entry.
    bool SetEffInfoScale(int resId, int percent);
    void SetEffDirType(int resId, int type);
    void ResetAllEffScale();
    void GetEffInfoSpot(int resId, int& x, int& y) const;
    float GetEffInfoFPS(int resId) const;
    float GetEffInfoScale(int resId) const;
    int GetEffInfoDirType(int resId) const;

    // For tests and tools.
    const EffInfoTable& GetEffInfoTable() const { return m_effInfo; }
    size_t GetRunningCount() const { return m_running.size(); }
    size_t GetPoolCount() const { return m_poolCount; }
    // The identifier the next start takes (before wrapping).
    int64_t PeekNextUniqueId() const { return m_nextId; }
    void SetNextUniqueId(int64_t id) { m_nextId = id; }
    // Whether the object is idle in the pool.
    bool IsPooled(const CSimpleEffect* effect) const;

private:
    using RunningMap = std::map<int32_t, EffExecInfo>;

    CSimpleEffMgr();
    ~CSimpleEffMgr();
    static int32_t keyOf(int64_t uniqueId) { return static_cast<int32_t>(uniqueId & 0xffffffff); }
    int64_t takeUniqueId();
    CSimpleEffect* takeFromPool();
    void returnToPool(CSimpleEffect* effect);
    void discard(CSimpleEffect* effect);
    void record(int64_t uniqueId, const EffExecInfo& info);
    RunningMap::iterator endAndPool(RunningMap::iterator running);
    const EffInfo* findEffInfo(int resId) const;
    void configure(CSimpleEffect* effect, int resId, int x, int y, int posType, int dir, bool loop, int fps);
    bool sharesGlobalScale(int32_t scaleGroup) const;
    CSimpleEffect* find(int64_t uniqueId) const;

    int64_t m_nextId = 1;
    RunningMap m_running;
    // Map nodes of ended effects, reused by the next starts: once the running count has reached
    // its peak, starting and ending allocate nothing.
    std::vector<RunningMap::node_type> m_spareNodes;
    // First in, first out.
    std::array<CSimpleEffect*, kPoolSize> m_pool = {};
    size_t m_poolHead = 0;
    size_t m_poolCount = 0;
    EffInfoTable m_effInfo;
    std::vector<std::pair<int32_t, float>> m_fadeEnds;
    float m_globalScale = 1.0f;
    int32_t m_scaleGroup = 0;
    bool m_paused = false;
};

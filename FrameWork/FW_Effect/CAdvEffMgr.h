#pragma once
// Starts, advances and ends the running advanced effects and hands out their identifiers, which
// follow the simple effects' range so that the two never collide. Main thread only.

#include "FrameWork/FW_Effect/CAdvEffDataMgr.h"

#include <cstdint>
#include <map>
#include <random>

namespace engine {
class Node;
}
class CAdvEffect;

class CAdvEffMgr {
public:
    // One above the largest simple-effect identifier.
    static constexpr int64_t kFirstUniqueId = 16777216;
    static constexpr int64_t kNoEffect = -1;

    static CAdvEffMgr* getInstance();
    // Ends everything and forgets the manager (process exit, tests).
    static void destroyInstance();

    bool LoadAdvEffData();
    CAdvEffDataMgr* GetDataMgr() { return &m_dataMgr; }
    // The identifier, or -1 when the composition does not exist.
    int64_t StartAdvEff(int id, int x, int y, int posType = 0, int dir = 2, bool loop = false, int layer = 2,
                        int zType = 0, bool endOnFinish = true);
    // The same in the node's coordinates; -1 also for a null node.
    int64_t StartAdvEffAttach(int id, engine::Node* node, int x, int y, int dir = 2, bool loop = false, int zType = 1,
                              bool endOnFinish = true);
    void EndAdvEff(int64_t uniqueId);
    bool HasEffect(int64_t uniqueId) const;
    CAdvEffect* GetEffect(int64_t uniqueId) const;
    void SetEffectPos(int64_t uniqueId, int x, int y);
    void SetGlobalScale(float scale);
    float GetGlobalScale() const { return m_globalScale; }
    void Pause() { m_paused = true; }
    void Resume() { m_paused = false; }
    bool IsPaused() const { return m_paused; }
    // Once per frame.
    void Update(float seconds);
    void ClearAllAdvEff();
    void Destroy() { ClearAllAdvEff(); }

    // The random spread of every effect: one source, seeded so that runs can be repeated.
    void SetRandomSeed(uint32_t seed) { m_random.seed(seed); }
    // A uniform non-negative 31-bit number.
    int32_t NextRandom() { return static_cast<int32_t>(m_random()); }

    // min when max is 0, else min + (r mod (max - min)); a difference of 0 gives min.
    static int RangedValue(int min, int max, int32_t r);
    // base when spread is 0, else base + spread / 2 - (r mod spread).
    static int SpreadValue(int base, int spread, int32_t r);

    // For tests and tools.
    size_t GetRunningCount() const { return m_running.size(); }
    int64_t PeekNextUniqueId() const { return m_nextId; }
    void SetNextUniqueId(int64_t id) { m_nextId = id; }

private:
    struct Running {
        CAdvEffect* effect = nullptr;
        bool endOnFinish = true;
    };
    using RunningMap = std::map<int64_t, Running>;

    CAdvEffMgr() = default;
    ~CAdvEffMgr();
    int64_t takeUniqueId();
    CAdvEffect* create(int id, int dir, bool loop, int posType, int x, int y);
    void record(int64_t uniqueId, CAdvEffect* effect, int zType, bool endOnFinish);
    RunningMap::iterator endAndDestroy(RunningMap::iterator running);

    CAdvEffDataMgr m_dataMgr;
    int64_t m_nextId = kFirstUniqueId;
    RunningMap m_running;
    float m_globalScale = 1.0f;
    bool m_paused = false;
    // Yields 1 to 2^31 - 2.
    std::minstd_rand m_random;
};

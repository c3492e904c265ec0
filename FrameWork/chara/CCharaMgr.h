#pragma once
// Owns every character: the player's own (the role), the others stored by type (0-7) and index,
// and dummies shown outside the map. Creates, finds (by identifier or by screen point), updates
// and deletes them, applies the global war flag, scale and pause, and tells the scripts when a
// character is bound or unbound.

#include "FrameWork/chara/CHARA_ID.h"
#include "FrameWork/chara/CChara.h"
#include "engine/base/Geometry.h"

#include <array>
#include <cstdint>
#include <memory_resource>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class ArrayDelegate;
class CBaseChara;

class CCharaMgr {
public:
    static constexpr int kStoredTypes = 8;
    static constexpr int64_t kFirstDummyIndex = 0x7FFF0000;
    static constexpr size_t kInitialBuckets = 100;
    // Characters stand on this display layer.
    static constexpr int kCharaLayer = 2;
    static constexpr const char* kSearchPath = "assets/chara";

    using Table = std::unordered_map<int64_t, CChara*>;

    struct DelayedDelete {
        int32_t type;
        int64_t index;
        float secondsLeft;
    };

    static CCharaMgr* getInstance();
    static void destroyInstance();

    CCharaMgr();
    virtual ~CCharaMgr();
    CCharaMgr(const CCharaMgr&) = delete;
    CCharaMgr& operator=(const CCharaMgr&) = delete;

    void CreateRole();
    CChara* GetRole() const { return role; }
    CChara* GetRoleSprite() const { return role; }
    CChara* AddChara(int type, int64_t index);
    CChara* GetChara(int type, int64_t index) const;
    bool IsRole(int type, int64_t index) const;
    bool IsRole(const CBaseChara* chara) const;
    // New arrays the script releases.
    ArrayDelegate* GetCharaListByType(int type) const;
    ArrayDelegate* GetAllCharaArray() const;
    // The point has y counted from the top of the visible window; others win over the role.
    CChara* GetCharaByPoint(engine::Vec2 point) const;
    void getCharaArrayCRVector(const std::vector<std::pair<int, int>>& cells, std::set<CHARA_ID>& out, int& count,
                               int mode) const;
    void getCharaArrayCRVector(const std::vector<std::pair<int, int>>& cells, std::pmr::set<CHARA_ID>& out,
                               int& count, int mode) const;

    CChara* CreateDummy();
    CChara* CreateRoleDummy();
    CChara* GetDummy(int64_t index) const;

    void DeleteChara(int type, int64_t index, bool unbind);
    void FadeDeleteChara(int type, int64_t index, float seconds, bool fade);
    void ClearChara(int type, bool unbind);
    void ClearAll(bool unbind);
    void DeleteDummy(int64_t index);
    void DeleteDummy(CChara* dummy);
    void DeleteAllDummy();
    void Destroy();

    void SetWarFlag(bool war);
    bool GetWarFlag() const { return warFlag; }
    void SetGlobalScale(float scale);
    float GetGlobalScale() const { return globalScale; }
    void Pause();
    void Resume();
    bool IsPause() const { return paused; }
    void ResumeAllCharaMove();
    void SetAllCharaVisible(bool visible);
    void AddToSortStack() {}

    void SetExtraInfoBindHandler(int handler) { bindHandler = handler; }
    void SetExtraInfoUnBindHandler(int handler) { unbindHandler = handler; }
    void BindExtraInfo(CChara* chara);
    void UnbindExtraInfo(CChara* chara);

    void Update(float dt);

    const Table& table(int type) const { return charas[type]; }
    const Table& dummyTable() const { return dummies; }
    const std::vector<DelayedDelete>& pendingDeletes() const { return delayedDeletes; }

    CChara* role = nullptr;
    std::array<Table, kStoredTypes> charas;
    bool warFlag = false;
    float globalScale = 1.0f;
    int32_t bindHandler = -1, unbindHandler = -1;
    uint16_t dummyCounter = 0;
    Table dummies;
    std::vector<DelayedDelete> delayedDeletes;
    bool paused = false;

private:
    static bool isStoredType(int type) { return type >= 0 && type < kStoredTypes; }
    void applySettings(CChara* chara) const;
    void notify(int handler, const char* line, CChara* chara) const;
    // Runs update(chara) on each character of the tables, safe against deletions the updates cause.
    template <typename Each>
    void forEachUpdated(const Table& from, Each&& update);

    // The characters being updated this frame, held so that a deletion during an update cannot
    // free one under the loop; reused every frame.
    std::vector<std::pair<int64_t, engine::RefPtr<CChara>>> _updating;
};

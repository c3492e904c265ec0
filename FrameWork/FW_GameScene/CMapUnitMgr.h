#pragma once
// The units of every map (NPCs, jump, entry and revival points) from the map editor's unit file,
// and the current map's units shown as characters while they are near the view.

#include "FrameWork/FW_GameScene/CObjMgrBase.h"
#include "FrameWork/FW_GameScene/MapUnitFile.h"
#include "engine/base/Mat4.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CMapUnitMgr : public CObjMgrBase {
public:
    static constexpr const char* kFilePath = "assets/map/unit.bin";
    static constexpr int kCellSize = 256;
    static constexpr int kCellRowFactor = 10000;
    static constexpr int kTypeNpc = 0;
    static constexpr int kTypeLevelJump = 5;
    static constexpr int kTypeJump = 6;
    static constexpr int kTypeLinkedJump = 7;
    static constexpr int kTypeRevival = 11;
    static constexpr int kTypeEntry = 12;
    static constexpr int kUnitMoveSpeed = 170;
    // Unit ids are type (or map id) x 100 + a number of 1 to 99.
    static constexpr int kIdFactor = 100;
    static constexpr int kMaxIdNumber = 99;

    static CMapUnitMgr* getInstance();
    static void destroyInstance();
    static bool hasInstance();

    CMapUnitMgr() = default;
    // Leaves the characters alone: the character manager owns them and may already be gone.
    ~CMapUnitMgr() override = default;

    // The cell of a map point: (y / 256) x 10000 + x / 256.
    static int cellKey(int x, int y);
    // The id prefix x 100 + number (a type's or a map's numbering).
    static int unitId(int prefix, int number);

    void iterToAdd(int key) override;
    void removeCurObj() override;
    void removeAllObj() override;
    void readFileData() override;
    void clearLastData() override;

    void loadAllUnitData();
    // The same for bytes in memory; maps already present keep their entry.
    DataFileResult loadAllUnitDataFromBytes(const void* data, unsigned size);
    void addObj(const UnitInfo& unit);

    void setLvJumpOpenState(bool open);
    bool getLvJumpOpenState() const { return m_bLvJumpOpen; }
    void setNpcVisibleState(int npcId, bool visible);

    int getDataNum() const { return static_cast<int>(m_allMaps.size()); }
    void getMapInfoByOrder(int i, int& mapId, int& resId) const;
    int getResId(int mapId) const;
    int getMapUnitNum(int mapId) const;
    void getMapUnitInfoByOrder(int mapId, int i, int& id, int& unitMapId, int& type, int& dir, int& x, int& y) const;
    bool haveNpc(int id) const;
    void getAllUnitInfoById(int mapId, int handler) const;
    void getNpcUnitPos(int npcId, int& mapId, int& x, int& y) const;
    engine::Vec3 getNpcUnitPosVec(int npcId, int mapId) const;
    void getMapJumpPoint(int mapId, int type, int& id, int& x, int& y) const;
    engine::Vec3 getMapJumpPointVec(int mapId, int type, int jumpId);
    int getCurJumpId() const { return m_curJumpId; }
    int getLinkMapIdByMapInfo(int mapId, int unused, int jumpId) const;
    void getJumpOutListByInID(int mapId, std::vector<int>& targets) const;
    int genUnitIDByInfo(int type) const;

    void addUnitInfo(int id, int mapId, int type, int dir, int x, int y, bool show);
    void removeUnitInfo(int id, int mapId, int type, int x, int y);
    void applyUnitChange();
    void checkError(int& count, std::string& text) const;
    // Writes the unit file at the full path of kFilePath; false when it cannot be written.
    bool repairAllError();

    const std::vector<UnitInfo>& shownUnits() const { return m_shownUnits; }
    const std::map<int32_t, std::vector<UnitInfo>>& cellIndex() const { return m_cellIndex; }
    const std::map<int32_t, MapData>& allMaps() const { return m_allMaps; }
    int getHiddenNpcId() const { return m_hiddenNpcId; }

private:
    const MapData* findMap(int mapId) const;
    void showCharacter(const UnitInfo& unit, int speed);
    void deleteCharacter(const UnitInfo& unit);
    // Copies of the indexed units that pred takes, in cell order.
    template <typename Pred>
    std::vector<UnitInfo> indexedUnits(Pred&& pred) const;

    std::vector<UnitInfo> m_shownUnits;
    std::map<int32_t, std::vector<UnitInfo>> m_cellIndex;
    std::map<int32_t, MapData> m_allMaps;
    bool m_bLvJumpOpen = false;
    int32_t m_hiddenNpcId = 0;
    int32_t m_curJumpId = 0;
    std::vector<UnitInfo> m_leaving; // scratch of removeCurObj
};

#pragma once
// The map's driver of its unit manager: loads the current map's units with the map and runs the
// view update from the map's per-frame update.

#include <cstdint>
#include <string>

class CMapStaticMgr {
public:
    // The view update runs on every seventh frame.
    static constexpr int kUpdateInterval = 7;
    static constexpr int kUnsetCell = -1;

    // Creates the unit manager if there is none.
    CMapStaticMgr();
    // Destroys the unit manager with it; a later CMapUnitMgr::getInstance makes a new one.
    ~CMapStaticMgr();
    CMapStaticMgr(const CMapStaticMgr&) = delete;
    CMapStaticMgr& operator=(const CMapStaticMgr&) = delete;

    void load(const std::string& path, int mapId);
    void update();
    void removeAllObj();
    void refrashAllObj();

    int getCurCol() const { return m_curCol; }
    int getCurRow() const { return m_curRow; }
    int getFrameCount() const { return m_frameCount; }

private:
    int32_t m_curCol = kUnsetCell;
    int32_t m_curRow = kUnsetCell;
    int32_t m_frameCount = 0;
};

#pragma once
// One requested map picture piece: loads it in the background and hands it to the map.

#include "FrameWork/FW_Loader/CAsynLoader.h"

class CGameMap;

class CMapImageAsynLoader : public CAsynLoader {
public:
    // The map that asked for the piece takes it.
    CMapImageAsynLoader(CGameMap* map, int col, int row, int mapId) : m_map(map), m_col(col), m_row(row), m_mapId(mapId) {}

    // A texture that did not arrive is loaded synchronously from the stored path; then the map
    // takes it (and discards this loader).
    void onLoad(engine::Texture2D* texture) override;

    int getCol() const { return m_col; }
    int getRow() const { return m_row; }
    int getMapId() const { return m_mapId; }

private:
    CGameMap* m_map;
    int m_col;
    int m_row;
    int m_mapId;
};

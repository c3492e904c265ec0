/*
 * Builders shared by the unit tests; mapData leaves jump links and incoming jumps empty for the
 * caller to fill.
 */
#pragma once
// Unit-file data for the map unit tests.

#include "FrameWork/FW_GameScene/MapUnitFile.h"

#include <string>
#include <utility>
#include <vector>

namespace unitdata {

inline MapData mapData(int mapId, int resId, std::vector<UnitInfo> units)
{
    MapData map;
    map.mapId = mapId;
    map.resId = resId;
    map.units = std::move(units);
    return map;
}

// The length is passed along because the data contains zero bytes.
inline std::string bytesOf(const CDataWriteBuff& buff)
{
    return std::string(reinterpret_cast<const char*>(buff.GetData()), size_t(buff.GetLength()));
}

} // namespace unitdata

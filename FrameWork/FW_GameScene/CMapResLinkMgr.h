#pragma once
// Which picture resource, and of which kind, every map shows; with the map editor's
// descriptions of maps and resources.

#include "FrameWork/FW_Util/DataWriteBuff.h"
#include "FrameWork/FW_Util/TaggedFile.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One link, also the 12-byte record of the link file.
struct ResLinkInfo {
    int32_t mapId = 0;
    int32_t resId = 0;
    int32_t kind = 0; // 0 single image, 1 pieces, 2 tile map
};
static_assert(sizeof(ResLinkInfo) == 12, "ResLinkInfo is stored as 12 raw bytes");

class CMapResLinkMgr {
public:
    static constexpr const char* kFileTag = "ResLinkInfo";
    static constexpr int kNewestVersion = 1;
    static constexpr const char* kFilePath = "assets/map/res_link.bin";
    // "地图原始资源/map_desc.ini" with the folder name in GBK, as the map editor keeps it.
    static constexpr const char* kDescFilePath = "\xB5\xD8\xCD\xBC\xD4\xAD\xCA\xBC\xD7\xCA\xD4\xB4/map_desc.ini";
    // Map descriptions are stored under the map id plus this, resource descriptions under the id.
    static constexpr int kMapDescKeyOffset = 1000000;

    static CMapResLinkMgr* instance();

    CMapResLinkMgr() = default;
    CMapResLinkMgr(const CMapResLinkMgr&) = delete;
    CMapResLinkMgr& operator=(const CMapResLinkMgr&) = delete;

    // Reads the link file through the file utilities; no links for a missing or foreign file.
    void LoadDataFile();
    // Writes the link file relative to the working directory; false when it cannot be written.
    bool SaveDataFile() const;
    DataFileResult LoadFromBytes(const void* data, unsigned size);
    CDataWriteBuff SaveToBytes() const;

    // resId = 0 (and kind unchanged) when the map has no link.
    void getResLink(int mapId, int& resId, int& kind) const;
    bool AddResLink(int mapId, int resId, int kind);
    // resId 0 removes whatever the map links to; another resId only a link to that resource.
    bool RemoveResLink(int mapId, int resId);
    int getDataNum() const { return static_cast<int>(_links.size()); }
    // On entry count is the capacity of mapIds; on return the number of ids written, ascending.
    void getMapIDByResID(int resId, int& count, int* mapIds) const;
    // The scripts' form: the ids come back as a list of at most count entries.
    void getMapIDByResID(int resId, int& count, std::vector<int>& mapIds) const;
    void getMapInfoByOrder(int i, int& mapId, int& resId, int& kind, std::string& mapDesc, std::string& resDesc) const;
    const std::map<int32_t, ResLinkInfo>& links() const { return _links; }

    // The description file, read and written relative to the working directory.
    void LoadDescFile();
    bool SaveDescFile() const;
    // Description parsing and its text form ("%d %s\n" per entry, in key order).
    void LoadDescText(const std::string& text);
    std::string SaveDescText() const;
    std::string GetResDesc(int resId) const { return description(resId); }
    std::string GetMapDesc(int mapId) const { return description(mapDescKey(mapId)); }
    void SetResDesc(int resId, const std::string& text) { _descriptions[resId] = text; }
    void SetMapDesc(int mapId, const std::string& text) { _descriptions[mapDescKey(mapId)] = text; }
    const std::map<int32_t, std::string>& descriptions() const { return _descriptions; }

private:
    static int32_t mapDescKey(int mapId);
    std::string description(int key) const;

    std::map<int32_t, std::string> _descriptions;
    std::map<int32_t, ResLinkInfo> _links;
};

#pragma once
// The table of every dungeon, read from the dungeon file.

#include "FrameWork/battle/CDungeonData.h"
#include "FrameWork/battle/RecordTable.h"

class CDungeonDataMgr : public RecordTable<CDungeonData> {
public:
    static constexpr TaggedFileFormat kFormat{"DungeonInfo", 3, "CDungeonDataMgr", "dungeon"};
    static constexpr const char* kFilePath = "assets/data/dungeon_info.bin";

    CDungeonDataMgr() : RecordTable(kFormat) {}

    // Empties the table and reads the file through the file utilities; false for no data or
    // another kind of file.
    bool LoadData();
    DataFileResult LoadFromBytes(const void* data, unsigned size) { return loadBytes(data, size); }
    CDataWriteBuff SaveToBytes() const { return saveBytes(); }
};

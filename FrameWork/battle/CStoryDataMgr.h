#pragma once
// The table of every story, read from the story file.

#include "FrameWork/battle/CStoryData.h"
#include "FrameWork/battle/RecordTable.h"

class CStoryDataMgr : public RecordTable<CStoryData> {
public:
    static constexpr TaggedFileFormat kFormat{"StoryInfo", 3, "CStoryDataMgr", "story"};
    static constexpr const char* kFilePath = "assets/data/story_info.bin";

    CStoryDataMgr() : RecordTable(kFormat) {}

    // Empties the table and reads the file through the file utilities; false for no data or
    // another kind of file.
    bool LoadData();
    // Positions that files before version 3 stored in tiles come out in pixels.
    DataFileResult LoadFromBytes(const void* data, unsigned size);
    CDataWriteBuff SaveToBytes() const { return saveBytes(); }
};

#pragma once
// The tagged data-file envelope (tag, version, count, records) that every data file reader and
// writer shares, so that each of them only reads and writes its own records.

#include "FrameWork/FW_Util/DataReadBuff.h"
#include "FrameWork/FW_Util/DataWriteBuff.h"

#include <string>
#include <string_view>

// What a reader made of a data file: the game keeps whatever was read, the data tool wants Complete.
enum class DataFileResult {
    Complete,  // every record was read
    Truncated, // the data ended early; the missing fields and records keep their defaults
    Damaged,   // a record could not be read past; the records before it were kept
    Rejected,  // no data, or another kind of file: nothing was read
};

enum class TaggedLayout {
    TagVersionCount,    // tag (required), int32 version, int32 count: most data files
    OptionalTagVersion, // tag optional, a version follows it; without it: version 0 from offset 0, no count
    TagOnly,            // tag (required), then the file's own fields
};

class TaggedFileReader {
public:
    // Loads the whole file through the engine's file utilities (full path resolution, update
    // folders, asset packs) and reads the envelope. False when the file is missing or empty or a
    // required tag differs; nothing is then to be read.
    bool open(const std::string& path, std::string_view tag, TaggedLayout layout = TaggedLayout::TagVersionCount);
    // The same for bytes that the caller keeps alive while reading.
    bool openBytes(const void* data, unsigned size, std::string_view tag,
                   TaggedLayout layout = TaggedLayout::TagVersionCount);

    int version() const { return _version; }
    // The stored record count (0 for the layouts without one).
    int count() const { return _count; }
    // Complete when recordsRead records were read and none of them came up short.
    DataFileResult resultAfter(int recordsRead) const
    {
        return recordsRead < _count || _buff.HadShortRead() ? DataFileResult::Truncated : DataFileResult::Complete;
    }
    // Whether the file started with the tag (always true for the layouts that require it).
    bool hasTag() const { return _hasTag; }
    CDataReadBuff& buff() { return _buff; }
    // True while unread bytes remain (the layouts whose records run to the end of the data).
    bool hasMore() const { return _buff.GetRemainSize() > 0; }

    // Calls readRecord(buff) once per stored record, in file order. It stops early when the data
    // is used up or a read came up short, so a damaged count cannot produce a flood of empty
    // records. Returns how many records were read.
    template <typename ReadRecord>
    int readRecords(ReadRecord&& readRecord)
    {
        int read = 0;
        for (; read < _count && hasMore() && !_buff.HadShortRead(); ++read)
            readRecord(_buff);
        return read;
    }

private:
    bool readEnvelope(std::string_view tag, TaggedLayout layout);

    CDataReadBuff _buff;
    int _version = 0;
    int _count = 0;
    bool _hasTag = false;
};

class TaggedFileWriter {
public:
    // Starts the file with the tag, the newest version and the record count.
    TaggedFileWriter(std::string_view tag, int version, int count = 0);

    CDataWriteBuff& buff() { return _buff; }
    // Patches the count word, for writers that count their records as they write them.
    void setCount(int count);
    // Writes the whole file in one call; nothing is written when it cannot be opened.
    bool save(const std::string& path) const { return _buff.SaveToFile(path); }

private:
    CDataWriteBuff _buff;
    int _countPos = 0;
};

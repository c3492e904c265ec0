#pragma once
// Binary reading and writing of data-file records. Every record type has one visitFields(io,
// record) that names its fields in file order; the same list drives the reader below, the writer
// below and the data tool's JSON form, so the three can never disagree on a layout.

#include "FrameWork/FW_Util/DataReadBuff.h"
#include "FrameWork/FW_Util/DataWriteBuff.h"
#include "FrameWork/FW_Util/TaggedFile.h"
#include "FrameWork/battle/BindInfo.h"
#include "engine/base/Log.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What identifies a file kind: its tag, the version written, and the names its log lines use.
struct TaggedFileFormat {
    const char* tag;
    int newestVersion;
    const char* owner;      // the class named in log lines
    const char* recordName; // one record, as log lines name it
};

// Reads fields in file order; a field missing at the end of the data keeps its default.
class BinaryRecordReader {
public:
    static constexpr bool kReading = true;
    static constexpr int kMaxNesting = 256;

    BinaryRecordReader(CDataReadBuff& buff, int version) : _buff(buff), _version(version) {}

    int version() const { return _version; }

    template <typename T>
    void value(const char*, T& v) { _buff.PopValue(v); }
    void text(const char*, std::string& s) { _buff.PopString(s); }
    // Read in one piece: a short buffer leaves every element unchanged.
    template <typename T, size_t N>
    void array(const char*, std::array<T, N>& values) { _buff.PopData(values.data(), int(sizeof values)); }
    // Groups fields in the JSON form only; the file stores them inline.
    template <typename Visit>
    void object(const char*, Visit&& visit) { visit(); }

    // An int32 count, then readItem(io) once per item while data is left: a damaged count cannot
    // make the reader allocate without bound. Nesting deeper than kMaxNesting damages the file.
    template <typename ReadItem>
    void readEach(const char*, ReadItem&& readItem)
    {
        const int32_t count = readCount();
        if (count > 0 && ++_nesting > kMaxNesting) {
            fail("lists nest deeper than " + std::to_string(kMaxNesting) + " levels");
            return;
        }
        for (int32_t i = 0; i < count && canGoOn(); ++i)
            readItem(*this);
        if (count > 0)
            --_nesting;
    }
    // A list of items, each made fresh and then visited.
    template <typename T, typename VisitItem>
    void list(const char* name, std::vector<T>& items, VisitItem&& visitItem)
    {
        readEach(name, [&](BinaryRecordReader& io) {
            items.emplace_back();
            visitItem(io, items.back());
        });
    }
    // An int32 count and that many (key, value) int32 pairs; a repeated key keeps the last value.
    void pairs(const char*, std::map<int32_t, int32_t>& entries, const char*, const char*);
    // An int32 count and that many binds: each a type and a block sized by the type and version.
    void bindList(const char*, std::vector<BIND_INFO>& binds);
    // An item the record could not take: the game reads on without it.
    void ignoredItem(const char*) {}

    // Marks the file unreadable from here on: the position goes to the end, so nothing after it
    // is taken for data.
    void fail(std::string reason);
    bool damaged() const { return _damaged; }
    const std::string& failure() const { return _failure; }
    bool ranShort() const { return _buff.HadShortRead(); }
    // The result of a whole file of which recordsRead records were read.
    DataFileResult resultAfter(const TaggedFileReader& file, int recordsRead) const
    {
        return _damaged ? DataFileResult::Damaged : file.resultAfter(recordsRead);
    }

private:
    int32_t readCount();
    bool canGoOn() const { return !_damaged && !_buff.HadShortRead() && _buff.GetRemainSize() > 0; }

    CDataReadBuff& _buff;
    int _version;
    int _nesting = 0;
    bool _damaged = false;
    std::string _failure;
};

// Writes fields in file order, always in the newest layout.
class BinaryRecordWriter {
public:
    static constexpr bool kReading = false;

    BinaryRecordWriter(CDataWriteBuff& buff, int newestVersion) : _buff(buff), _version(newestVersion) {}

    int version() const { return _version; }

    template <typename T>
    void value(const char*, const T& v) { _buff.WriteValue(v); }
    void text(const char*, const std::string& s) { _buff.WriteString(s); }
    template <typename T, size_t N>
    void array(const char*, const std::array<T, N>& values) { _buff.Write(values.data(), sizeof values, 1); }
    template <typename Visit>
    void object(const char*, Visit&& visit) { visit(); }

    // An int32 count, then writeItem(io, i) for i = 0 .. count - 1.
    template <typename WriteItem>
    void writeEach(const char*, size_t count, WriteItem&& writeItem)
    {
        _buff.WriteValue(static_cast<int32_t>(count));
        for (size_t i = 0; i < count; ++i)
            writeItem(*this, i);
    }
    template <typename T, typename VisitItem>
    void list(const char* name, const std::vector<T>& items, VisitItem&& visitItem)
    {
        writeEach(name, items.size(), [&](BinaryRecordWriter& io, size_t i) { visitItem(io, items[i]); });
    }
    void pairs(const char*, const std::map<int32_t, int32_t>& entries, const char*, const char*);
    void bindList(const char*, const std::vector<BIND_INFO>& binds);

private:
    CDataWriteBuff& _buff;
    int _version;
};

// Reads the records of an opened tagged file. visitRecord(io) reads one record, keeps it unless
// io.damaged(), and returns its id; where the file cannot be finished a log line names the record.
template <typename VisitRecord>
DataFileResult readTaggedRecords(TaggedFileReader& file, const TaggedFileFormat& format, VisitRecord&& visitRecord)
{
    const char* owner = format.owner;
    const char* recordName = format.recordName;
    BinaryRecordReader io(file.buff(), file.version());
    const int read = file.readRecords([&](CDataReadBuff&) {
        const int id = visitRecord(io);
        if (io.damaged())
            engine::log("<%s>%s %d: %s; the rest of the file cannot be read", owner, recordName, id,
                        io.failure().c_str());
        else if (io.ranShort())
            engine::log("<%s>the data ends inside %s %d; its missing fields keep their defaults", owner, recordName, id);
    });
    if (read < file.count() && !io.damaged() && !io.ranShort())
        engine::log("<%s>the file ends after %d of its %d records", owner, read, file.count());
    return io.resultAfter(file, read);
}

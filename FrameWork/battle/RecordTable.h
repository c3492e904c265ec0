#pragma once
// A table of data-file records by id, read from and written to a whole tagged file. Record has
// visitFields (RecordIO.h) and key() (its id, the first field).

#include "FrameWork/FW_Util/DataWriteBuff.h"
#include "FrameWork/FW_Util/TaggedFile.h"
#include "FrameWork/battle/RecordIO.h"

#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <utility>

template <typename Record>
class RecordTable {
public:
    using Records = std::map<int32_t, std::unique_ptr<Record>>;

    explicit RecordTable(const TaggedFileFormat& format) : _format(format) {}

    // Empties the table and reads the file's records; a later record with an id replaces an
    // earlier one. afterRead(record, version) finishes each record that was read.
    template <typename AfterRead>
    DataFileResult loadBytes(const void* data, unsigned size, AfterRead&& afterRead)
    {
        _records.clear();
        TaggedFileReader file;
        if (!file.openBytes(data, size, _format.tag))
            return DataFileResult::Rejected;
        return readTaggedRecords(file, _format, [&](BinaryRecordReader& io) {
            auto record = std::make_unique<Record>();
            Record::visitFields(io, *record);
            const int32_t id = record->key();
            if (!io.damaged()) {
                afterRead(*record, file.version());
                _records[id] = std::move(record);
            }
            return id;
        });
    }
    DataFileResult loadBytes(const void* data, unsigned size)
    {
        return loadBytes(data, size, [](Record&, int) {});
    }

    // The whole file in the newest layout, records in ascending id.
    CDataWriteBuff saveBytes() const
    {
        TaggedFileWriter file(_format.tag, _format.newestVersion, size());
        BinaryRecordWriter io(file.buff(), _format.newestVersion);
        for (const auto& [id, record] : _records)
            Record::visitFields(io, std::as_const(*record));
        return std::move(file.buff());
    }

    Record* find(int32_t id) const
    {
        const auto found = _records.find(id);
        return found != _records.end() ? found->second.get() : nullptr;
    }
    // The n-th record in ascending id, null out of range.
    Record* byOrder(int n) const
    {
        return n >= 0 && n < size() ? std::next(_records.begin(), n)->second.get() : nullptr;
    }
    bool contains(int32_t id) const { return _records.count(id) > 0; }
    int size() const { return static_cast<int>(_records.size()); }
    Records& records() { return _records; }
    const Records& records() const { return _records; }
    const TaggedFileFormat& format() const { return _format; }

private:
    TaggedFileFormat _format;
    Records _records;
};

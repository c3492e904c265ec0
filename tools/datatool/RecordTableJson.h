#pragma once
// The JSON form of the files that are one table of records by id.

#include "FrameWork/battle/RecordTable.h"
#include "tools/datatool/JsonRecordIO.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace datatool {

template <typename Record>
std::string tableToJson(const RecordTable<Record>& table, const char* recordsKey)
{
    std::vector<const Record*> records;
    for (const auto& [id, record] : table.records())
        records.push_back(record.get());
    const TaggedFileFormat& format = table.format();
    return writeDocument(format.tag, recordsKey, format.newestVersion, records.size(),
                         [&](JsonRecordWriter& io, size_t i) { Record::visitFields(io, *records[i]); });
}

// Fills the empty table from the document; an empty answer, or the error.
template <typename Record>
std::string tableFromJson(RecordTable<Record>& table, const rapidjson::Value& root, const char* recordsKey,
                          const char* keyField)
{
    const TaggedFileFormat& format = table.format();
    JsonRecordReader reader(format.newestVersion);
    reader.readDocument(root, format.tag, recordsKey, keyField, [&](JsonRecordReader& io) {
        auto record = std::make_unique<Record>();
        Record::visitFields(io, *record);
        const int32_t id = record->key();
        if (io.ok() && !table.records().emplace(id, std::move(record)).second)
            io.failRecord(std::string(keyField) + " " + std::to_string(id) + " appears twice");
    });
    return reader.error();
}

} // namespace datatool

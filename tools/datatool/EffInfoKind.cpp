/*
 * Converts the table of effect display entries between its binary file and JSON. One visitor names
 * the fields for both directions, so the printed and the accepted JSON cannot drift apart. Reading
 * JSON starts each entry from defaults and collects the entries by id before the binary is
 * written.
 */
#include "FrameWork/FW_Effect/EffInfo.h"
#include "tools/datatool/DataKinds.h"
#include "tools/datatool/JsonRecordIO.h"

#include <vector>

namespace datatool {

namespace {

// Info is const when the writer visits it and mutable when the reader does. The call order is the
// order of the fields in the JSON.
template <typename IO, typename Info>
void visitEffInfo(IO& io, Info& info)
{
    io.value("id", info.id);
    io.value("spotX", info.spotX);
    io.value("spotY", info.spotY);
    io.value("fps", info.fps);
    io.value("scale", info.scale);
    io.value("dirType", info.dirType);
}

// What a designer leaves out is what the game uses for an effect without an entry.
EffInfo freshEffInfo()
{
    // The values are positional, so they must follow the member order of EffInfo.
    return EffInfo{0, effinfo::kDefaultSpotX, effinfo::kDefaultSpotY, effinfo::kDefaultFps, 0, 0};
}

DataFileResult toJson(const void* data, unsigned size, std::string& json)
{
    EffInfoTable table;
    const DataFileResult result = effinfo::readTable(data, size, table);
    std::vector<EffInfo> entries;
    // The writer asks for records by index, which the table does not offer, so the entries are
    // copied into a vector first.
    for (const auto& [id, info] : table)
        entries.push_back(info);
    json = writeDocument(effinfo::kFileTag, "effects", effinfo::kNewestVersion, entries.size(),
                         [&](JsonRecordWriter& io, size_t i) { visitEffInfo(io, entries[i]); });
    return result;
}

std::string toBinary(const rapidjson::Value& root, CDataWriteBuff& out)
{
    EffInfoTable table;
    JsonRecordReader reader(effinfo::kNewestVersion);
    reader.readDocument(root, effinfo::kFileTag, "effects", "id", [&](JsonRecordReader& io) {
        EffInfo info = freshEffInfo();
        visitEffInfo(io, info);
        // The id counts only once the whole record was read without error. emplace keeps the first
        // entry of an id, so a second one is reported instead of being lost.
        if (io.ok() && !table.emplace(info.id, info).second)
            io.failRecord("effect " + std::to_string(info.id) + " is listed twice");
    });
    if (reader.ok())
        out = effinfo::writeTable(table);
    return reader.error();
}

} // namespace

const DataKind& effInfoKind()
{
    static const DataKind kind{effinfo::kFileTag, effinfo::kFilePath,
                               "effect display defaults: registration point, frame rate, art scale and direction type",
                               toJson, toBinary};
    return kind;
}

} // namespace datatool

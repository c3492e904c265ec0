/*
 * Converts the links from maps to picture resources between the binary file and JSON. A
 * CMapResLinkMgr holds them in both directions and does the binary loading and saving, while
 * visitLink names the JSON fields for the writer and the reader alike.
 */
#include "FrameWork/FW_GameScene/CMapResLinkMgr.h"
#include "tools/datatool/DataKinds.h"
#include "tools/datatool/JsonRecordIO.h"

#include <vector>

namespace datatool {

namespace {

template <typename IO, typename Link>
void visitLink(IO& io, Link& link)
{
    io.value("mapId", link.mapId);
    io.value("resId", link.resId);
    io.value("kind", link.kind);
}

DataFileResult toJson(const void* data, unsigned size, std::string& json)
{
    CMapResLinkMgr links;
    const DataFileResult result = links.LoadFromBytes(data, size);
    // The links are copied into a vector because writeDocument fetches each record by its
    // position.
    std::vector<ResLinkInfo> entries;
    for (const auto& [mapId, info] : links.links())
        entries.push_back(info);
    json = writeDocument(CMapResLinkMgr::kFileTag, "links", CMapResLinkMgr::kNewestVersion, entries.size(),
                         [&](JsonRecordWriter& io, size_t i) { visitLink(io, entries[i]); });
    return result;
}

std::string toBinary(const rapidjson::Value& root, CDataWriteBuff& out)
{
    CMapResLinkMgr links;
    JsonRecordReader reader(CMapResLinkMgr::kNewestVersion);
    reader.readDocument(root, CMapResLinkMgr::kFileTag, "links", "mapId", [&](JsonRecordReader& io) {
        ResLinkInfo link;
        visitLink(io, link);
        // AddResLink refuses a map that already has a link, which is how duplicates are found. It
        // is not called for a record that failed to read, so half-filled links stay out.
        if (io.ok() && !links.AddResLink(link.mapId, link.resId, link.kind))
            io.failRecord("map " + std::to_string(link.mapId) + " is linked twice");
    });
    if (reader.ok())
        out = links.SaveToBytes();
    return reader.error();
}

} // namespace

const DataKind& resLinkInfoKind()
{
    static const DataKind kind{"ResLinkInfo", "assets/map/res_link.bin",
                               "map resource links: the picture resource and its kind for every map", toJson,
                               toBinary};
    return kind;
}

} // namespace datatool

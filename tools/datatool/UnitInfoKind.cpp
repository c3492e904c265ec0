// The map unit file: every map's units, jump links and incoming jumps. Tagged files of versions
// 0 to 2 and the untagged layout the game writes (version 0) are read and written.

#include "FrameWork/FW_GameScene/MapUnitFile.h"
#include "tools/datatool/DataKinds.h"
#include "tools/datatool/JsonRecordIO.h"

#include <string>
#include <vector>

namespace datatool {

namespace {

// Shared by both directions: the writer passes a const unit, the reader one to fill. The strings
// are the JSON keys.
template <typename IO, typename Unit>
void visitUnit(IO& io, Unit& unit)
{
    io.value("id", unit.id);
    io.value("mapId", unit.mapId);
    io.value("type", unit.type);
    io.value("dir", unit.dir);
    io.value("x", unit.x);
    io.value("y", unit.y);
}

// The jump id is written as a field of the link itself, so readMap can rebuild the key of the jump
// map from it.
template <typename IO, typename Link>
void visitJump(IO& io, Link& link)
{
    io.value("jumpId", link.jumpId);
    io.value("targetMapId", link.targetMapId);
    io.value("extra1", link.extra1);
    io.value("extra2", link.extra2);
}

// The version decides which lists appear: version 0 has only units, version 1 adds the jumps and
// version 2 the incoming jumps as well.
void writeMap(JsonRecordWriter& io, const MapData& map, int version)
{
    int32_t mapId = map.mapId, resId = map.resId;
    io.value("mapId", mapId);
    io.value("resId", resId);
    io.list("units", map.units, [](JsonRecordWriter& w, const UnitInfo& unit) { visitUnit(w, unit); });
    if (version >= MapUnitFile::kJumpLinkVersion) {
        // The links are kept by jump id, so their values are gathered into a plain list first. The
        // key is not lost, as each link repeats it.
        std::vector<JumpLinkInfo> jumps;
        for (const auto& [jumpId, link] : map.jumpLinks)
            jumps.push_back(link);
        io.list("jumps", jumps, [](JsonRecordWriter& w, const JumpLinkInfo& link) { visitJump(w, link); });
    }
    if (version >= MapUnitFile::kIncomingVersion) {
        const std::vector<int32_t> incoming(map.incomingJumps.begin(), map.incomingJumps.end());
        io.list("incoming", incoming, [](JsonRecordWriter& w, int32_t jumpId) { w.value("jumpId", jumpId); });
    }
}

DataFileResult toJson(const void* data, unsigned size, std::string& json)
{
    MapUnitFile file;
    const DataFileResult result = readMapUnitFile(data, size, file);
    // An untagged file counts as version 0, so its JSON shows neither kind of jump list. As in the
    // other kinds, the text is written even if the read failed, and the result is handed back
    // beside it.
    const int version = file.hasTag ? file.version : 0;
    rapidjson::StringBuffer text;
    JsonPrinter printer(text);
    printer.SetIndent(' ', 2);
    printer.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    // The record writer works on the same printer as the direct calls below. The head fields and
    // the "maps" list therefore land in one object, in the order of the calls, and the list must
    // come before EndObject.
    JsonRecordWriter io(printer, MapUnitFile::kNewestVersion);
    printer.StartObject();
    printer.Key("kind");
    printer.String(MapUnitFile::kTag);
    printer.Key("tagged");
    printer.Bool(file.hasTag);
    printer.Key("version");
    printer.Int(version);
    io.writeEach("maps", file.maps.size(), [&](JsonRecordWriter& w, size_t i) { writeMap(w, file.maps[i], version); });
    printer.EndObject();
    json = std::string(text.GetString(), text.GetSize()) + "\n";
    return result;
}

// The layout: "tagged" (default true) and "version" (default the newest; 0 when untagged).
std::string readLayout(const rapidjson::Value& root, MapUnitFile& file)
{
    // Both defaults are set before the lookups. The root must already be an object, which toBinary
    // checks before it calls this.
    file.hasTag = true;
    file.version = MapUnitFile::kNewestVersion;
    if (const auto tagged = root.FindMember("tagged"); tagged != root.MemberEnd()) {
        if (!tagged->value.IsBool())
            return "tagged: expected true or false";
        file.hasTag = tagged->value.GetBool();
    }
    if (const auto version = root.FindMember("version"); version != root.MemberEnd()) {
        // IsInt comes first because GetInt may be used only on a value that passed it.
        if (!version->value.IsInt() || version->value.GetInt() < 0 ||
            version->value.GetInt() > MapUnitFile::kNewestVersion)
            return "version: expected 0 to " + std::to_string(MapUnitFile::kNewestVersion);
        file.version = version->value.GetInt();
    }
    // A version that contradicts "tagged": false is an error, but a missing one is not. HasMember
    // tells the two apart, since file.version still holds the newest version as its default when
    // the document names none.
    if (!file.hasTag && root.HasMember("version") && file.version != 0)
        return "version: an untagged file is of version 0";
    if (!file.hasTag)
        file.version = 0;
    return {};
}

void readMap(JsonRecordReader& io, MapData& map, int version)
{
    io.value("mapId", map.mapId);
    io.value("resId", map.resId);
    io.list("units", map.units, [](JsonRecordReader& r, UnitInfo& unit) { visitUnit(r, unit); });
    // The jumps and incoming jumps are read into plain lists first. Put straight into the keyed
    // containers, a repeated id would vanish without a message.
    std::vector<JumpLinkInfo> jumps;
    io.list("jumps", jumps, [](JsonRecordReader& r, JumpLinkInfo& link) { visitJump(r, link); });
    std::vector<int32_t> incoming;
    io.list("incoming", incoming, [](JsonRecordReader& r, int32_t& jumpId) { r.value("jumpId", jumpId); });
    // The checks below look at the lists, which may be incomplete after a failed read.
    if (!io.ok())
        return;
    // Data that the chosen version cannot hold is refused, not dropped. In a version 1 file jumps
    // pass this test, while a non-empty "incoming" fails the next one.
    if (!jumps.empty() && version < MapUnitFile::kJumpLinkVersion)
        return io.failRecord("only tagged files of version 1 or later keep jump links");
    if (!incoming.empty() && version < MapUnitFile::kIncomingVersion)
        return io.failRecord("only tagged files of version 2 or later keep incoming jumps");
    // emplace returns false for an id that is already present, so two jumps with id 5 stop here
    // with an error that names 5.
    for (const JumpLinkInfo& link : jumps)
        if (!map.jumpLinks.emplace(link.jumpId, link).second)
            return io.failRecord("jump " + std::to_string(link.jumpId) + " is listed twice");
    for (int32_t jumpId : incoming)
        if (!map.incomingJumps.insert(jumpId).second)
            return io.failRecord("incoming jump " + std::to_string(jumpId) + " is listed twice");
}

std::string toBinary(const rapidjson::Value& root, CDataWriteBuff& out)
{
    if (!root.IsObject())
        return "expected an object at the top";
    MapUnitFile file;
    // The layout must be known before the records are read, because readMap checks its lists
    // against file.version.
    if (std::string error = readLayout(root, file); !error.empty())
        return error;
    // The records reader knows only "kind" and the records at the top.
    rapidjson::Document records;
    // The root is const, so the two layout fields can be removed only from a copy.
    records.CopyFrom(root, records.GetAllocator());
    records.RemoveMember("tagged");
    records.RemoveMember("version");
    JsonRecordReader reader(MapUnitFile::kNewestVersion);
    reader.readDocument(records, MapUnitFile::kTag, "maps", "mapId", [&](JsonRecordReader& io) {
        MapData map;
        readMap(io, map, file.version);
        if (!io.ok())
            return;
        // The maps stay in a vector in document order, so duplicates are found by comparing with
        // all earlier ones. That makes n * (n - 1) / 2 comparisons: 499500 for 1000 maps.
        for (const MapData& earlier : file.maps)
            if (earlier.mapId == map.mapId)
                return io.failRecord("map " + std::to_string(map.mapId) + " is listed twice");
        file.maps.push_back(std::move(map));
    });
    if (reader.ok())
        out = writeMapUnitFile(file);
    return reader.error();
}

} // namespace

const DataKind& unitInfoKind()
{
    static const DataKind kind{"UnitInfo", "assets/map/unit.bin",
                               "map units (NPCs, jump, entry and revival points) and the jump links between maps",
                               toJson, toBinary};
    return kind;
}

} // namespace datatool

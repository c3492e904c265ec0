/*
 * Converts the character drawing data, three tables with bit-packed keys, between binary and JSON.
 * Towards JSON the keys are split into named fields and, for scales and spots, rebuilt to prove
 * that nothing was lost. Towards binary the fields are range-checked before M's functions pack
 * them again. Both directions meet in Tables, which the JSON holds as the single record of its
 * "info" array.
 */
#include "FrameWork/chara/CCharaResInfoMgr.h"
#include "tools/datatool/DataKinds.h"
#include "tools/datatool/JsonRecordIO.h"

#include <vector>

namespace datatool {

namespace {

using M = CCharaResInfoMgr;

// The three tables with their keys taken apart into the fields they are made of.
struct FpsEntry {
    // These initial values are what a field left out of the JSON keeps, because the reader's
    // list() appends a fresh entry before visiting it. The same holds for the two structs below.
    int32_t resType = 0, resCode = 0, action = 0, fps = M::kDefaultFPS;
};
struct ScaleEntry {
    int32_t resType = 0, resCode = 0, part = 0, partId = 0, action = 0, dir = 0, percent = M::kDefaultScalePercent;
};
struct SpotEntry {
    int32_t resType = 0, resCode = 0;
    float x = M::kDefaultSpotX, y = M::kDefaultSpotY;
};
struct Tables {
    std::vector<FpsEntry> fps;
    std::vector<ScaleEntry> scales;
    std::vector<SpotEntry> spots;
};

// Cuts width bits out of key, starting at bit shift. For key 0x103E8005, bits(key, 28, 4) is 1,
// bits(key, 12, 16) is 0x03E8 or 1000, and bits(key, 0, 12) is 5. The mask also drops any sign
// bits the shift brings in.
int32_t bits(int64_t key, int shift, int width) { return static_cast<int32_t>((key >> shift) & ((1 << width) - 1)); }

// Entry is the record, const when it is being written.
template <typename IO, typename Entry>
void visitFps(IO& io, Entry& e)
{
    io.value("resType", e.resType);
    io.value("resCode", e.resCode);
    io.value("action", e.action);
    io.value("fps", e.fps);
}

template <typename IO, typename Entry>
void visitScale(IO& io, Entry& e)
{
    io.value("resType", e.resType);
    io.value("resCode", e.resCode);
    io.value("part", e.part);
    io.value("partId", e.partId);
    io.value("action", e.action);
    io.value("dir", e.dir);
    io.value("percent", e.percent);
}

template <typename IO, typename Entry>
void visitSpot(IO& io, Entry& e)
{
    io.value("resType", e.resType);
    io.value("resCode", e.resCode);
    io.value("x", e.x);
    io.value("y", e.y);
}

// Serves both directions: T is const for the writer, and the generic lambdas pass that constness
// on to the entry visitors.
template <typename IO, typename T>
void visitTables(IO& io, T& tables)
{
    io.list("fps", tables.fps, [](IO& in, auto& e) { visitFps(in, e); });
    io.list("scales", tables.scales, [](IO& in, auto& e) { visitScale(in, e); });
    io.list("spots", tables.spots, [](IO& in, auto& e) { visitSpot(in, e); });
}

// False when a stored key is not one the game makes from its fields (its JSON form would lose it).
bool splitKeys(const M& info, Tables& tables)
{
    bool exact = true;
    // The three slices, 4 + 16 + 12 bits, cover the low 32 bits of the key without a gap, and no
    // rebuild check is made here.
    for (const auto& [key, fps] : info.fpsEntries())
        tables.fps.push_back({bits(key, 28, 4), bits(key, 12, 16), bits(key, 0, 12), fps});
    for (const auto& [key, percent] : info.scaleEntries()) {
        // The values follow the member order of ScaleEntry, not the bit order. From the lowest bit
        // up, the key holds action, resCode, resType, dir, part and partId.
        ScaleEntry e{bits(key, 28, 4), bits(key, 12, 16), bits(key, 36, 4), bits(key, 40, 4),
                     bits(key, 0, 12), bits(key, 32, 4), percent};
        // Once false, exact stays false, but the loop goes on so that every entry still reaches
        // the tables.
        exact = exact && M::GenScaleID(e.resType, e.resCode, e.part, e.partId, e.action, e.dir) == key;
        tables.scales.push_back(e);
    }
    for (const auto& [key, spot] : info.spotEntries()) {
        SpotEntry e{bits(key, 28, 4), bits(key, 12, 16), spot.x, spot.y};
        exact = exact && M::GenSpotID(e.resType, e.resCode) == key;
        tables.spots.push_back(e);
    }
    return exact;
}

DataFileResult toJson(const void* data, unsigned size, std::string& json)
{
    M info;
    DataFileResult result = info.LoadFromBytes(data, size);
    Tables tables;
    // splitKeys has to run in any case, as it fills the tables, so it stands first in the
    // condition. Only a Complete result is lowered to Damaged; a worse verdict from the load is
    // kept.
    if (!splitKeys(info, tables) && result == DataFileResult::Complete)
        result = DataFileResult::Damaged;
    // The count of 1 wraps all three tables into one record, the shape toBinary expects back.
    json = writeDocument(M::kFileTag, "info", M::kNewestVersion, 1,
                         [&](JsonRecordWriter& io, size_t) { visitTables(io, tables); });
    return result;
}

// Both ends are allowed, so last is the greatest valid value and not a count.
bool inRange(int32_t v, int32_t last) { return v >= 0 && v <= last; }

// The fields must fit the bits their key gives them, or two entries could share a key.
std::string outOfRange(const Tables& t)
{
    // By the slices splitKeys reads, action has bits 0 to 11. An action of 4096 would be bit 12,
    // which is the lowest bit of resCode. Only the first bad entry is reported.
    for (const FpsEntry& e : t.fps)
        if (!inRange(e.resType, 15) || !inRange(e.resCode, 0xFFFF) || !inRange(e.action, 0xFFF))
            return "fps entry (resType " + std::to_string(e.resType) + ", resCode " + std::to_string(e.resCode) +
                   ", action " + std::to_string(e.action) + ") is outside resType 0-15, resCode 0-65535, action 0-4095";
    for (const ScaleEntry& e : t.scales)
        if (!inRange(e.resType, 7) || !inRange(e.resCode, 0xFFFF) || !inRange(e.action, 0xFFF) ||
            !inRange(e.part, 15) || !inRange(e.partId, 15) || !inRange(e.dir, 15))
            return "scale entry (resType " + std::to_string(e.resType) + ", resCode " + std::to_string(e.resCode) +
                   ") is outside resType 0-7, resCode 0-65535, action 0-4095, part, partId and dir 0-15";
    for (const SpotEntry& e : t.spots)
        if (!inRange(e.resType, 15) || !inRange(e.resCode, 0xFFFF))
            return "spot entry (resType " + std::to_string(e.resType) + ", resCode " + std::to_string(e.resCode) +
                   ") is outside resType 0-15, resCode 0-65535";
    return {};
}

std::string toBinary(const rapidjson::Value& root, CDataWriteBuff& out)
{
    Tables tables;
    int records = 0;
    JsonRecordReader reader(M::kNewestVersion);
    // There is no key field to show in error paths, hence the nullptr. An absent or empty "info"
    // array is accepted and leaves all three tables empty.
    reader.readDocument(root, M::kFileTag, "info", nullptr, [&](JsonRecordReader& io) {
        // A second record would append to the same tables, so it is refused before it is visited.
        if (++records > 1)
            return io.failRecord("the file holds one set of tables");
        visitTables(io, tables);
        // The ranges matter only when the visit succeeded; otherwise the reader already holds the
        // earlier error.
        if (const std::string error = outOfRange(tables); io.ok() && !error.empty())
            io.failRecord(error);
    });
    // Everything below relies on the checked ranges, so no key is built after an error.
    if (!reader.ok())
        return reader.error();
    M info;
    for (const FpsEntry& e : tables.fps)
        info.SetFPSEntry(M::GenFPSID(e.resType, static_cast<unsigned long>(e.resCode), e.action), e.fps);
    for (const ScaleEntry& e : tables.scales)
        info.SetResScale(e.resType, static_cast<unsigned long>(e.resCode), e.part, e.partId, e.action, e.dir,
                         e.percent);
    for (const SpotEntry& e : tables.spots)
        info.SetResSpot(e.resType, static_cast<unsigned long>(e.resCode), {e.x, e.y});
    out = info.SaveToBytes();
    return {};
}

} // namespace

const DataKind& fpsInfoKind()
{
    static const DataKind kind{"FPSInfo", M::kFilePath,
                               "character drawing: frames per second of every action, part scales and reference points",
                               toJson, toBinary};
    return kind;
}

} // namespace datatool

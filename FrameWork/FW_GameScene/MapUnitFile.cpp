/*
 * Reads and writes the unit file as a run of map records with no count in front, so reading goes
 * on until the data ends. Each record holds two ids and then up to three counted lists, the later
 * ones present only from certain versions on. Reading stops at the first bad record and keeps the
 * maps before it.
 */
#include "FrameWork/FW_GameScene/MapUnitFile.h"

#include <unordered_set>

namespace {

// Short becomes Truncated for the caller, BadCount (a negative count) becomes Damaged.
enum class ReadOutcome { Read, Short, BadCount };

// A count word followed by that many raw records; the count is checked against the bytes that
// remain before anything is allocated, so a damaged count cannot ask for more than the file holds.
template <typename Record, typename Take>
ReadOutcome readCounted(CDataReadBuff& buff, Take&& take)
{
    int32_t count = 0;
    if (!buff.Read(&count, sizeof count, 1))
        return ReadOutcome::Short;
    if (count < 0)
        return ReadOutcome::BadCount;
    // The 64-bit product cannot wrap: 200,000,000 units of 24 bytes are 4,800,000,000 bytes, more
    // than 32 bits hold. Three units need 72 bytes, so 70 left gives Short before any record is
    // taken.
    if (uint64_t(count) * sizeof(Record) > buff.GetRemainSize())
        return ReadOutcome::Short;
    for (int32_t i = 0; i < count; ++i) {
        Record record;
        buff.Read(&record, sizeof record, 1);
        take(record);
    }
    return ReadOutcome::Read;
}

ReadOutcome readMapRecord(CDataReadBuff& buff, int version, MapData& map)
{
    if (!buff.Read(&map.mapId, sizeof map.mapId, 1) || !buff.Read(&map.resId, sizeof map.resId, 1))
        return ReadOutcome::Short;
    ReadOutcome outcome = readCounted<UnitInfo>(buff, [&](const UnitInfo& unit) { map.units.push_back(unit); });
    if (outcome == ReadOutcome::Read && version >= MapUnitFile::kJumpLinkVersion)
        outcome = readCounted<JumpLinkInfo>(buff, [&](const JumpLinkInfo& link) {
            // emplace keeps the first link when a jump id repeats.
            map.jumpLinks.emplace(link.jumpId, link);
        });
    if (outcome == ReadOutcome::Read && version >= MapUnitFile::kIncomingVersion)
        outcome = readCounted<int32_t>(buff, [&](int32_t jumpId) { map.incomingJumps.insert(jumpId); });
    return outcome;
}

template <typename T>
void writeCounted(CDataWriteBuff& out, const T& items)
{
    out.WriteValue(static_cast<int32_t>(items.size()));
    for (const auto& item : items)
        out.WriteValue(item);
}

} // namespace

DataFileResult readMapUnitFile(const void* data, unsigned size, MapUnitFile& file)
{
    file = MapUnitFile();
    TaggedFileReader reader;
    if (!reader.openBytes(data, size, MapUnitFile::kTag, TaggedLayout::OptionalTagVersion))
        return DataFileResult::Rejected;
    file.hasTag = reader.hasTag();
    file.version = reader.version();
    if (reader.buff().HadShortRead())
        return DataFileResult::Truncated;
    std::unordered_set<int32_t> seen;
    CDataReadBuff& buff = reader.buff();
    while (reader.hasMore()) {
        // Local to the loop, so a record that fails halfway never reaches file.maps.
        MapData map;
        const ReadOutcome outcome = readMapRecord(buff, file.version, map);
        if (outcome == ReadOutcome::Short)
            return DataFileResult::Truncated;
        if (outcome == ReadOutcome::BadCount)
            return DataFileResult::Damaged;
        // A repeated map still has to be read in full, because only that finds where the next
        // record starts.
        if (seen.insert(map.mapId).second)
            file.maps.push_back(std::move(map));
    }
    return DataFileResult::Complete;
}

CDataWriteBuff writeMapUnitFile(const MapUnitFile& file)
{
    CDataWriteBuff out;
    // Without a tag the version cannot be stored, so the lists that need version 1 or 2 are
    // dropped, as a reader would expect.
    const int version = file.hasTag ? file.version : 0;
    if (file.hasTag) {
        out.WriteString(MapUnitFile::kTag);
        out.WriteValue(static_cast<int32_t>(version));
    }
    for (const MapData& map : file.maps) {
        out.WriteValue(map.mapId);
        out.WriteValue(map.resId);
        writeCounted(out, map.units);
        if (version >= MapUnitFile::kJumpLinkVersion) {
            out.WriteValue(static_cast<int32_t>(map.jumpLinks.size()));
            // The key is not written separately: the link carries its own jumpId.
            for (const auto& [jumpId, link] : map.jumpLinks)
                out.WriteValue(link);
        }
        if (version >= MapUnitFile::kIncomingVersion)
            writeCounted(out, map.incomingJumps);
    }
    return out;
}

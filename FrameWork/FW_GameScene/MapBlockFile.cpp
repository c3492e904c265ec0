/*
 * Turns the bytes of a map's block file and of a tile map's extra file into structs and back. The
 * readers open the data through TaggedFileReader, then take the fields strictly in file order,
 * since nothing in the data marks where a section starts. Stored counts are checked against the
 * bytes left before memory is reserved, and a shortfall is reported as Truncated with what was
 * read kept in the output. The writers repeat the same order, so a change to a record has to be
 * made on both sides.
 */
#include "FrameWork/FW_GameScene/MapBlockFile.h"

#include "FrameWork/FW_Util/DataReadBuff.h"

#include <algorithm>

namespace {

// Eight stored 32-bit values; runningEff and translucent exist only at run time and take no room
// in the file.
constexpr unsigned kEffectRecordSize = 8 * 4;
// An index and an effect count: the size of a block without effects, and so the least that any
// block takes.
constexpr unsigned kBlockRecordMinSize = 2 * 4;
constexpr unsigned kRoadRecordSize = 2 * 4;
constexpr unsigned kAreaRecordSize = 5 * 4;

int32_t popInt(CDataReadBuff& in)
{
    // Starts at zero so that the result is defined even if PopValue stores nothing.
    int32_t v = 0;
    in.PopValue(v);
    return v;
}

// How many records of recordSize bytes a stored count may name: never more than the bytes left
// hold, none for a negative count, so a damaged count can neither overrun nor over-allocate.
size_t boundedCount(const CDataReadBuff& in, int32_t stored, unsigned recordSize)
{
    // The sign is tested first because a negative count cast to size_t would become huge. With 50
    // bytes left and 20-byte records, a stored count of 10 gives 2.
    if (stored <= 0)
        return 0;
    return std::min<size_t>(size_t(stored), in.GetRemainSize() / recordSize);
}

// Reads a count and as many records as it names and the data holds; false when the data ran out.
template <typename Record, typename ReadOne>
bool readList(CDataReadBuff& in, unsigned recordMinSize, std::vector<Record>& out, ReadOne&& readOne)
{
    // The stored count is kept beside the bounded one so that the last line can tell a list cut by
    // the data from a complete one. A negative count passes as an empty list.
    const int32_t stored = popInt(in);
    const size_t count = boundedCount(in, stored, recordMinSize);
    out.clear();
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        Record record;
        readOne(in, record);
        // For blocks the bound rests on the minimum size, so the data can still run out inside a
        // record; that partial record is dropped and the earlier ones stay.
        if (in.HadShortRead())
            return false;
        out.push_back(std::move(record));
    }
    return !in.HadShortRead() && size_t(std::max(stored, 0)) == out.size();
}

// Matches the callback shape of readList, so it serves both dynamic and mask blocks. The on/off
// state is not stored, so each block starts off.
void readBlock(CDataReadBuff& in, DYBLOCK_STATE_INFO& block)
{
    block.index = popInt(in);
    block.state = false;
    std::vector<DYBLOCK_EFF_INFO>& effects = block.effects;
    const int32_t stored = popInt(in);
    const size_t count = boundedCount(in, stored, kEffectRecordSize);
    effects.resize(count);
    for (DYBLOCK_EFF_INFO& effect : effects)
        readDyBlockEffect(in, effect);
    if (count != size_t(std::max(stored, 0))) {
        // The effects the count names are not there: the block and the rest are lost.
        in.Seek(0, 2);
        popInt(in); // a read at the end marks the data as short
    }
}

void readGrid(CDataReadBuff& in, MapBlockData& out)
{
    out.cols = popInt(in);
    out.rows = popInt(in);
    if (out.cols <= 0 || out.rows <= 0) {
        out.cols = out.rows = 0;
        out.grid.clear();
        return;
    }
    // Keep only the whole rows the data holds.
    const size_t rowsThere = std::min<size_t>(size_t(out.rows), in.GetRemainSize() / 4 / size_t(out.cols));
    if (rowsThere < size_t(out.rows)) {
        // rows is lowered to what is kept, so the grid's size still equals cols times rows; with
        // no whole row both become zero.
        out.rows = int32_t(rowsThere);
        if (rowsThere == 0)
            out.cols = 0;
    }
    out.grid.resize(size_t(out.cols) * size_t(out.rows));
    in.Read(out.grid.data(), 4, unsigned(out.grid.size()));
}

// Stores only the index and the effects of each block, the same layout readBlock takes; state is
// left out.
void writeBlocks(CDataWriteBuff& out, const std::vector<DYBLOCK_STATE_INFO>& blocks)
{
    out.WriteValue(int32_t(blocks.size()));
    for (const DYBLOCK_STATE_INFO& block : blocks) {
        out.WriteValue(block.index);
        out.WriteValue(int32_t(block.effects.size()));
        for (const DYBLOCK_EFF_INFO& effect : block.effects)
            writeDyBlockEffect(out, effect);
    }
}

} // namespace

void readDyBlockEffect(CDataReadBuff& in, DYBLOCK_EFF_INFO& effect)
{
    effect.effId = popInt(in);
    effect.x = popInt(in);
    effect.y = popInt(in);
    effect.playMode = popInt(in);
    effect.scaleX = popInt(in);
    effect.scaleY = popInt(in);
    effect.rotation = popInt(in);
    effect.frameRate = popInt(in);
    // Not in the file: a freshly read effect has nothing running yet.
    effect.runningEff = -1;
    effect.translucent = false;
}

// The struct declares rotation before the scales while the file has it after them, so the values
// are listed one by one in the order readDyBlockEffect takes them.
void writeDyBlockEffect(CDataWriteBuff& out, const DYBLOCK_EFF_INFO& effect)
{
    for (int32_t v : {effect.effId, effect.x, effect.y, effect.playMode, effect.scaleX, effect.scaleY,
                      effect.rotation, effect.frameRate})
        out.WriteValue(v);
}

DataFileResult readMapBlockFile(const void* data, unsigned size, MapBlockData& out)
{
    // Cleared first, so rejected data leaves an empty result and not the previous map's.
    out = MapBlockData();
    TaggedFileReader file;
    if (!file.openBytes(data, size, MapBlockData::kTag, TaggedLayout::OptionalTagVersion))
        return DataFileResult::Rejected;
    CDataReadBuff& in = file.buff();
    out.hasTag = file.hasTag();
    out.version = file.version();
    out.width = popInt(in);
    out.height = popInt(in);
    readGrid(in, out);
    bool whole = out.grid.size() == size_t(out.cols) * size_t(out.rows) && !in.HadShortRead();
    // The call stands before "&& whole" on purpose: the other way round, an earlier shortfall
    // would skip reading this list and leave it empty.
    whole = readList(in, kRoadRecordSize, out.roads, [](CDataReadBuff& b, MapRoadPoint& p) {
                p.x = popInt(b);
                p.y = popInt(b);
            }) && whole;
    whole = readList(in, kBlockRecordMinSize, out.dynamicBlocks, readBlock) && whole;
    whole = readList(in, kAreaRecordSize, out.areas, [](CDataReadBuff& b, MapAreaRecord& a) {
                a.id = popInt(b);
                a.x = popInt(b);
                a.y = popInt(b);
                a.width = popInt(b);
                a.height = popInt(b);
            }) && whole;
    // Older versions end after the areas, so looking for a mask block count there would report a
    // complete file as truncated.
    if (out.version >= MapBlockData::kMaskBlockVersion)
        whole = readList(in, kBlockRecordMinSize, out.maskBlocks, readBlock) && whole;
    return whole && !in.HadShortRead() ? DataFileResult::Complete : DataFileResult::Truncated;
}

bool readMapBlockHeader(const void* data, unsigned size, int& width, int& height)
{
    TaggedFileReader file;
    if (!file.openBytes(data, size, MapBlockData::kTag, TaggedLayout::OptionalTagVersion))
        return false;
    // Read into locals so that the caller's width and height stay untouched on failure.
    int32_t w = popInt(file.buff());
    int32_t h = popInt(file.buff());
    if (file.buff().HadShortRead())
        return false;
    width = w;
    height = h;
    return true;
}

// Sizes and grid are written as given, so data.grid must hold cols times rows values; otherwise a
// reader would take the sections after it from the wrong place.
CDataWriteBuff writeMapBlockFile(const MapBlockData& data)
{
    CDataWriteBuff out;
    if (data.hasTag) {
        out.WriteString(MapBlockData::kTag);
        out.WriteValue(data.version);
    }
    out.WriteValue(data.width);
    out.WriteValue(data.height);
    out.WriteValue(data.cols);
    out.WriteValue(data.rows);
    out.Write(data.grid.data(), 4, unsigned(data.grid.size()));
    out.WriteValue(int32_t(data.roads.size()));
    for (const MapRoadPoint& p : data.roads) {
        out.WriteValue(p.x);
        out.WriteValue(p.y);
    }
    writeBlocks(out, data.dynamicBlocks);
    out.WriteValue(int32_t(data.areas.size()));
    for (const MapAreaRecord& a : data.areas)
        for (int32_t v : {a.id, a.x, a.y, a.width, a.height})
            out.WriteValue(v);
    // An untagged file carries no version number to announce mask blocks, so they are left out
    // whatever data.version says.
    if (data.hasTag && data.version >= MapBlockData::kMaskBlockVersion)
        writeBlocks(out, data.maskBlocks);
    return out;
}

DataFileResult readTileMapExtraFile(const void* data, unsigned size, TileMapExtraData& out)
{
    out = TileMapExtraData();
    TaggedFileReader file;
    if (!file.openBytes(data, size, TileMapExtraData::kTag, TaggedLayout::TagOnly))
        return DataFileResult::Rejected;
    CDataReadBuff& in = file.buff();
    out.kind = popInt(in);
    // kind decides how many bytes come before the size, so it must be read and acted on even
    // though the value itself is not used here.
    if (out.kind == 1)
        out.kindValue = popInt(in);
    else
        in.PopString(out.kindText);
    out.width = popInt(in);
    out.height = popInt(in);
    if (in.HadShortRead() || out.width <= 0 || out.height <= 0)
        return DataFileResult::Rejected;
    // Multiplied in 64 bits: 70000 x 70000 is 4,900,000,000, which does not fit in 32. Both sides
    // are positive by now, so the casts keep their values.
    const uint64_t cells = uint64_t(out.width) * uint64_t(out.height);
    // On this path width and height are already set but hiddenLayerCounts stays empty, so callers
    // must check the result before indexing it.
    if (cells > in.GetRemainSize())
        return DataFileResult::Truncated;
    out.hiddenLayerCounts.resize(size_t(cells));
    in.Read(out.hiddenLayerCounts.data(), 1, unsigned(cells));
    return DataFileResult::Complete;
}

CDataWriteBuff writeTileMapExtraFile(const TileMapExtraData& data)
{
    CDataWriteBuff out;
    out.WriteString(TileMapExtraData::kTag);
    out.WriteValue(data.kind);
    if (data.kind == 1)
        out.WriteValue(data.kindValue);
    else
        out.WriteString(data.kindText);
    out.WriteValue(data.width);
    out.WriteValue(data.height);
    out.Write(data.hiddenLayerCounts.data(), 1, unsigned(data.hiddenLayerCounts.size()));
    return out;
}

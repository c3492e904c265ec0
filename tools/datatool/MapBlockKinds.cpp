// The map files: block files (both layouts, versions 0 to 4) and tile-map extra files. Their JSON
// keeps the grids as one text line per row, so a map's walkability can be read and edited as a
// picture of numbers.

#include "FrameWork/FW_GameScene/MapBlockFile.h"
#include "tools/datatool/DataKinds.h"
#include "tools/datatool/JsonRecordIO.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <charconv>
#include <string>
#include <vector>

namespace datatool {

namespace {

// --- writing ---

void writeRows(JsonPrinter& out, const char* name, int width, int height, const auto& cellAt)
{
    // The outer loop walks the rows and cellAt takes the column first, so each text is one row
    // read from left to right. Cells 0, 1 and 12 become "0 1 12", with no space at either end;
    // FieldReader::rows takes the same form back.
    out.Key(name);
    out.StartArray();
    for (int r = 0; r < height; ++r) {
        std::string row;
        for (int c = 0; c < width; ++c) {
            if (c)
                row += ' ';
            row += std::to_string(cellAt(c, r));
        }
        out.String(row.c_str(), rapidjson::SizeType(row.size()));
    }
    out.EndArray();
}

// The order of the arguments is the format: the tuples carry no names, and the reading side picks
// its values by position.
void writeInts(JsonPrinter& out, std::initializer_list<int32_t> values)
{
    out.StartArray();
    for (int32_t v : values)
        out.Int(v);
    out.EndArray();
}

// Serves both the dynamic and the mask blocks, which share one record type. A block without
// effects still gets an empty "effects" array, though readBlocks also accepts a block that lacks
// the key.
void writeBlocks(JsonPrinter& out, const char* name, const std::vector<DYBLOCK_STATE_INFO>& blocks)
{
    out.Key(name);
    out.StartArray();
    for (const DYBLOCK_STATE_INFO& block : blocks) {
        out.StartObject();
        out.Key("index");
        out.Int(block.index);
        out.Key("effects");
        out.StartArray();
        // These eight values stand in the order in which readBlocks assigns v[0] to v[7]. Adding
        // or moving one here needs the same change there, and a new count in place of the 8 it
        // passes to tuple.
        for (const DYBLOCK_EFF_INFO& e : block.effects)
            writeInts(out, {e.effId, e.x, e.y, e.playMode, e.scaleX, e.scaleY, e.rotation, e.frameRate});
        out.EndArray();
        out.EndObject();
    }
    out.EndArray();
}

void key(JsonPrinter& out, const char* name, int32_t value)
{
    out.Key(name);
    out.Int(value);
}

// The text is made from whatever readMapBlockFile left in the block, before anyone looks at the
// result. Both go back to the caller, which has to judge the text by the result.
DataFileResult blockToJson(const void* data, unsigned size, std::string& json)
{
    MapBlockData block;
    const DataFileResult result = readMapBlockFile(data, size, block);
    rapidjson::StringBuffer text;
    JsonPrinter out(text);
    out.SetIndent(' ', 2);
    out.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    out.StartObject();
    out.Key("kind");
    out.String(MapBlockData::kTag);
    // Together with the version this records the layout of the source file, so that blockToBinary
    // can write the same layout again.
    out.Key("tagged");
    out.Bool(block.hasTag);
    key(out, "version", block.version);
    key(out, "width", block.width);
    key(out, "height", block.height);
    key(out, "cols", block.cols);
    key(out, "rows", block.rows);
    // The grid is stored row after row, and its size is cols by rows, not width by height. With 4
    // columns, the cell at column 1 of row 2 is at 2 * 4 + 1 = 9.
    writeRows(out, "grid", block.cols, block.rows,
              [&](int c, int r) { return block.grid[size_t(r) * size_t(block.cols) + size_t(c)]; });
    out.Key("roads");
    out.StartArray();
    for (const MapRoadPoint& p : block.roads)
        writeInts(out, {p.x, p.y});
    out.EndArray();
    writeBlocks(out, "dynamicBlocks", block.dynamicBlocks);
    out.Key("areas");
    out.StartArray();
    for (const MapAreaRecord& a : block.areas)
        writeInts(out, {a.id, a.x, a.y, a.width, a.height});
    out.EndArray();
    // An older layout has no mask blocks, so the key is left out instead of being written as an
    // empty list. Reading such a text back gives no mask blocks, which is what blockToBinary
    // demands of these versions.
    if (block.version >= MapBlockData::kMaskBlockVersion)
        writeBlocks(out, "maskBlocks", block.maskBlocks);
    out.EndObject();
    json = std::string(text.GetString(), text.GetSize()) + "\n";
    return result;
}

// --- reading ---

// Reads the fields of one JSON object, naming the first faulty one.
class FieldReader {
public:
    // Only a reference is kept, so the root must outlive the reader. It must also be an object
    // already, because FindMember may be used on nothing else; both users return early when it is
    // not.
    explicit FieldReader(const rapidjson::Value& root) : _root(root) {}

    const std::string& error() const { return _error; }
    bool ok() const { return _error.empty(); }
    // The first failure wins, and later calls leave it in place. Callers can therefore read field
    // after field without a check between them and ask for the error once at the end.
    void fail(const std::string& path, const std::string& message)
    {
        if (_error.empty())
            _error = path + ": " + message;
    }

    // The target changes only when a fitting value is found, so an optional field that is missing
    // keeps the default the caller set before. IsInt refuses 1.5 and also 3000000000, which does
    // not fit 32 bits.
    void integer(const char* name, int32_t& out, bool required = true)
    {
        const rapidjson::Value* v = member(name, required);
        if (v && !v->IsInt())
            fail(name, "expected a whole number");
        else if (v)
            out = v->GetInt();
    }
    void boolean(const char* name, bool& out)
    {
        const rapidjson::Value* v = member(name, false);
        if (v && !v->IsBool())
            fail(name, "expected true or false");
        else if (v)
            out = v->GetBool();
    }
    void text(const char* name, std::string& out)
    {
        const rapidjson::Value* v = member(name, false);
        if (v && !v->IsString())
            fail(name, "expected a text");
        else if (v)
            out.assign(v->GetString(), v->GetStringLength());
    }
    // An array of arrays of exactly n whole numbers.
    void tuples(const char* name, size_t n, const auto& take)
    {
        // A missing list counts as an empty one. The ok() in the loop below stops at the first bad
        // entry, and it also means that nothing is taken once an earlier field has failed.
        const rapidjson::Value* list = member(name, false);
        if (!list)
            return;
        if (!list->IsArray())
            return fail(name, "expected an array");
        for (rapidjson::SizeType i = 0; i < list->Size() && ok(); ++i)
            tuple((*list)[i], std::string(name) + "[" + std::to_string(i) + "]", n, take);
    }
    // All values are checked before take is called, and it is called once per item. It can use
    // v[0] to v[n - 1] without a check of its own and does not see half a record.
    void tuple(const rapidjson::Value& item, const std::string& path, size_t n, const auto& take)
    {
        if (!item.IsArray() || item.Size() != n)
            return fail(path, "expected " + std::to_string(n) + " whole numbers");
        std::vector<int32_t> values;
        for (const rapidjson::Value& v : item.GetArray()) {
            if (!v.IsInt())
                return fail(path, "expected " + std::to_string(n) + " whole numbers");
            values.push_back(v.GetInt());
        }
        take(values);
    }
    // height texts of width whole numbers each, separated by spaces.
    void rows(const char* name, int width, int height, const auto& take)
    {
        const rapidjson::Value* list = member(name, true);
        if (!list)
            return;
        // The row count must match exactly, which makes the indexing below valid. A negative
        // height is taken as 0 here, since the unsigned cast would turn it into a huge count.
        if (!list->IsArray() || list->Size() != rapidjson::SizeType(std::max(height, 0)))
            return fail(name, "expected " + std::to_string(height) + " rows");
        for (int r = 0; r < height && ok(); ++r) {
            const std::string path = std::string(name) + "[" + std::to_string(r) + "]";
            const rapidjson::Value& row = (*list)[rapidjson::SizeType(r)];
            if (!row.IsString())
                return fail(path, "expected a text of numbers");
            const char* at = row.GetString();
            const char* end = at + row.GetStringLength();
            for (int c = 0; c < width; ++c) {
                // from_chars does not skip leading spaces, so they are stepped over here; several
                // in a row do no harm. With a width of 3, "1 0" fails at the third turn for want
                // of a number, while "1 0 2 5" passes the loop and is refused below because "5" is
                // left over.
                while (at < end && *at == ' ')
                    ++at;
                int32_t v = 0;
                const auto [next, ec] = std::from_chars(at, end, v);
                // A number too large for 32 bits ends here too, as from_chars reports it as out of
                // range.
                if (ec != std::errc())
                    return fail(path, "expected " + std::to_string(width) + " whole numbers");
                // take may call fail itself, as the one for "hidden" does. The rest of the row is
                // still parsed then, and the ok() of the outer loop ends the reading before the
                // next row.
                take(c, r, v);
                at = next;
            }
            while (at < end && *at == ' ')
                ++at;
            if (at != end)
                return fail(path, "more than " + std::to_string(width) + " numbers");
        }
    }
    // Null means that the name is missing, which is recorded as an error only for a required
    // field. The pointer leads into the document and is not owned by the caller.
    const rapidjson::Value* member(const char* name, bool required)
    {
        const auto it = _root.FindMember(name);
        if (it == _root.MemberEnd()) {
            if (required)
                fail(name, "missing");
            return nullptr;
        }
        return &it->value;
    }

private:
    const rapidjson::Value& _root;
    std::string _error;
};

void readBlocks(FieldReader& in, const char* name, std::vector<DYBLOCK_STATE_INFO>& out)
{
    const rapidjson::Value* list = in.member(name, false);
    if (!list)
        return;
    if (!list->IsArray())
        return in.fail(name, "expected an array");
    for (rapidjson::SizeType i = 0; i < list->Size() && in.ok(); ++i) {
        const std::string path = std::string(name) + "[" + std::to_string(i) + "]";
        const rapidjson::Value& item = (*list)[i];
        // The order of the tests matters: HasMember needs an object, and the index operator of
        // rapidjson must not be used with a name that is missing.
        if (!item.IsObject() || !item.HasMember("index") || !item["index"].IsInt())
            return in.fail(path, "expected an object with a whole-number \"index\"");
        // The block joins the list before its effects are read, so a failure can leave an
        // incomplete entry behind; blockToBinary writes no file in that case. The reference stays
        // valid because the list does not grow again within this turn.
        DYBLOCK_STATE_INFO& block = out.emplace_back();
        block.index = item["index"].GetInt();
        if (!item.HasMember("effects"))
            continue;
        const rapidjson::Value& effects = item["effects"];
        if (!effects.IsArray())
            return in.fail(path + ".effects", "expected an array");
        for (rapidjson::SizeType e = 0; e < effects.Size() && in.ok(); ++e)
            in.tuple(effects[e], path + ".effects[" + std::to_string(e) + "]", 8, [&](const std::vector<int32_t>& v) {
                DYBLOCK_EFF_INFO& effect = block.effects.emplace_back();
                effect.effId = v[0];
                effect.x = v[1];
                effect.y = v[2];
                effect.playMode = v[3];
                effect.scaleX = v[4];
                effect.scaleY = v[5];
                effect.rotation = v[6];
                effect.frameRate = v[7];
            });
    }
}

// An empty answer means success, and out is assigned only then. All fields are read into one block
// first, so a fault in the last list still prevents any output.
std::string blockToBinary(const rapidjson::Value& root, CDataWriteBuff& out)
{
    if (!root.IsObject())
        return "expected an object at the top";
    FieldReader in(root);
    MapBlockData block;
    // These defaults hold when the document names neither field: a tagged file of the newest
    // version.
    block.hasTag = true;
    block.version = MapBlockData::kNewestVersion;
    in.boolean("tagged", block.hasTag);
    in.integer("version", block.version, false);
    // This has to follow both reads: an untagged file is of version 0, whatever number the
    // document gives, and also when the default above was the newest version.
    if (!block.hasTag)
        block.version = 0;
    if (block.version < 0 || block.version > MapBlockData::kNewestVersion)
        in.fail("version", "expected 0 to " + std::to_string(MapBlockData::kNewestVersion));
    in.integer("width", block.width);
    in.integer("height", block.height);
    in.integer("cols", block.cols);
    in.integer("rows", block.rows);
    // Negative sizes must be caught before the casts below, where -1 would become an enormous
    // unsigned number. Zero is allowed and gives an empty grid.
    if (in.ok() && (block.cols < 0 || block.rows < 0))
        in.fail("cols", "the grid size cannot be negative");
    if (in.ok()) {
        // The grid gets its full size first because the callback stores by index. For 4 columns
        // and 3 rows that is 12 cells, and the last one stored is 2 * 4 + 3 = 11.
        block.grid.assign(size_t(block.cols) * size_t(block.rows), 0);
        in.rows("grid", block.cols, block.rows,
                [&](int c, int r, int32_t v) { block.grid[size_t(r) * size_t(block.cols) + size_t(c)] = v; });
    }
    // The calls from here on also run after a failure, but they add nothing then and the first
    // error stays.
    in.tuples("roads", 2, [&](const std::vector<int32_t>& v) { block.roads.push_back({v[0], v[1]}); });
    readBlocks(in, "dynamicBlocks", block.dynamicBlocks);
    in.tuples("areas", 5,
              [&](const std::vector<int32_t>& v) { block.areas.push_back({v[0], v[1], v[2], v[3], v[4]}); });
    readBlocks(in, "maskBlocks", block.maskBlocks);
    // Mask blocks in an older version are refused, so the user learns of them before a file is
    // written. An empty list is fine for every version.
    if (in.ok() && !block.maskBlocks.empty() && block.version < MapBlockData::kMaskBlockVersion)
        in.fail("maskBlocks", "only files of version 4 or later keep mask blocks");
    if (in.ok())
        out = writeMapBlockFile(block);
    return in.error();
}

DataFileResult extraToJson(const void* data, unsigned size, std::string& json)
{
    TileMapExtraData extra;
    const DataFileResult result = readTileMapExtraFile(data, size, extra);
    rapidjson::StringBuffer text;
    JsonPrinter out(text);
    out.SetIndent(' ', 2);
    out.StartObject();
    out.Key("kind");
    out.String(TileMapExtraData::kTag);
    key(out, "type", extra.kind);
    // Type 1 carries a number and every other type a text; only the one that applies is written.
    if (extra.kind == 1) {
        key(out, "value", extra.kindValue);
    } else {
        out.Key("text");
        out.String(extra.kindText.c_str(), rapidjson::SizeType(extra.kindText.size()));
    }
    key(out, "width", extra.width);
    key(out, "height", extra.height);
    // After a failed read the sizes and the counts may disagree, and indexing by the sizes could
    // then run past the vector. For 4 x 3 it must hold 12 counts; otherwise "hidden" is written as
    // an empty array. Taking a negative height as 0 keeps the cast from wrapping.
    const bool whole = extra.hiddenLayerCounts.size() == size_t(extra.width) * size_t(std::max(extra.height, 0));
    writeRows(out, "hidden", whole ? extra.width : 0, whole ? extra.height : 0,
              [&](int c, int r) { return int(extra.hiddenLayerCounts[size_t(r) * size_t(extra.width) + size_t(c)]); });
    out.EndObject();
    json = std::string(text.GetString(), text.GetSize()) + "\n";
    return result;
}

std::string extraToBinary(const rapidjson::Value& root, CDataWriteBuff& out)
{
    if (!root.IsObject())
        return "expected an object at the top";
    FieldReader in(root);
    TileMapExtraData extra;
    // "type", "value" and "text" are all optional and are read whatever the type is. One that is
    // missing keeps the default of TileMapExtraData.
    in.integer("type", extra.kind, false);
    in.integer("value", extra.kindValue, false);
    in.text("text", extra.kindText);
    in.integer("width", extra.width);
    in.integer("height", extra.height);
    // Unlike the grid of a block file, an empty size is refused here. The check also comes before
    // the casts that compute the number of counts.
    if (in.ok() && (extra.width <= 0 || extra.height <= 0))
        in.fail("width", "the size must be at least 1 x 1");
    if (in.ok()) {
        extra.hiddenLayerCounts.assign(size_t(extra.width) * size_t(extra.height), 0);
        in.rows("hidden", extra.width, extra.height, [&](int c, int r, int32_t v) {
            // The range is checked before the cast to uint8_t, which would silently turn 256 into
            // 0 and -1 into 255.
            if (v < 0 || v > 255)
                return in.fail("hidden[" + std::to_string(r) + "]", "counts are 0 to 255");
            extra.hiddenLayerCounts[size_t(r) * size_t(extra.width) + size_t(c)] = uint8_t(v);
        });
    }
    if (in.ok())
        out = writeTileMapExtraFile(extra);
    return in.error();
}

} // namespace

const DataKind& blockInfoKind()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const DataKind kind{MapBlockData::kTag, "assets/map/<CUTMap|OSMap>/<res>/<map>_block.bin",
                               "map block file: walkability grid, road points, dynamic blocks, areas, mask blocks "
                               "(an untagged file needs --kind BlockInfo)",
                               blockToJson, blockToBinary};
    return kind;
}

const DataKind& tileExKind()
{
    static const DataKind kind{TileMapExtraData::kTag, "assets/map/TILEMap/<res>_Ex.bin",
                               "tile-map extra data: how many of the lowest layers leave out each tile", extraToJson,
                               extraToBinary};
    return kind;
}

} // namespace datatool

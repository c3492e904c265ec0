/*
 * Turns a JSON description into a drawn map: JPEG pieces and a block file with the walkability
 * grid. parseDescription fills and checks a MapDescription, and generatePieceMap then draws and
 * saves one piece after another before it writes the block file. Drawing and grid both start from
 * groundOf, which settles the kind of ground of each tile, so what is seen and what blocks agree.
 * Colours are computed from map pixel coordinates and the seed alone, so neighbouring pieces join
 * without a visible edge and the same description gives the same pixels.
 */
#include "tools/mapgen/MapGen.h"

#include "FrameWork/FW_GameScene/MapBlockFile.h"

#include <jpeglib.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace mapgen {

namespace {

constexpr int kPiece = 256;
constexpr int kTile = 32;
constexpr int kTilesPerPiece = kPiece / kTile;
constexpr int kMaxPieces = 200; // per side: 51200 pixels, far beyond any map of the game

enum class Ground : uint8_t { Grass, TallGrass, Water, Wall, Gate };

// Channels on a scale of 0 to 255, kept as floats until channel turns them into bytes.
struct Rgb {
    float r, g, b;
};

// --- description ---

bool readInt(const rapidjson::Value& v, const char* name, int& out, std::string& error)
{
    const auto it = v.FindMember(name);
    // A missing field is no error: out keeps what it held, which for a fresh MapDescription is the
    // default.
    if (it == v.MemberEnd())
        return true;
    // IsInt also turns down 1.0 and numbers that do not fit in 32 bits.
    if (!it->value.IsInt()) {
        error = std::string(name) + ": expected a whole number";
        return false;
    }
    out = it->value.GetInt();
    return true;
}

// [[a, b, c, d], ...] into out, each with n numbers.
bool readTuples(const rapidjson::Value& v, const char* name, size_t n, std::vector<std::vector<int>>& out,
                std::string& error)
{
    const auto it = v.FindMember(name);
    if (it == v.MemberEnd())
        return true;
    if (!it->value.IsArray()) {
        error = std::string(name) + ": expected an array";
        return false;
    }
    for (rapidjson::SizeType i = 0; i < it->value.Size(); ++i) {
        const rapidjson::Value& item = it->value[i];
        std::vector<int> values;
        // Elements that are not whole numbers are left out, so a wrong type and a wrong length
        // both show as a size mismatch: [1, 2.5] with n = 2 yields one value.
        if (item.IsArray() && item.Size() == n)
            for (const rapidjson::Value& x : item.GetArray())
                if (x.IsInt())
                    values.push_back(x.GetInt());
        if (values.size() != n) {
            error = std::string(name) + "[" + std::to_string(i) + "]: expected " + std::to_string(n) + " whole numbers";
            return false;
        }
        out.push_back(std::move(values));
    }
    return true;
}

bool readRects(const rapidjson::Value& v, const char* name, std::vector<TileRect>& out, std::string& error)
{
    // Read into a temporary first, so out gains no rectangles unless the whole array is well
    // formed.
    std::vector<std::vector<int>> tuples;
    if (!readTuples(v, name, 4, tuples, error))
        return false;
    for (const auto& t : tuples)
        out.push_back({t[0], t[1], t[2], t[3]});
    return true;
}

// --- drawing ---

uint32_t hash(int x, int y, unsigned seed)
{
    // Unsigned arithmetic wraps by definition, so the result is the same on every platform. The
    // shifts below mix high bits into the low ones, which are the bits the callers use.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float lattice(int x, int y, unsigned seed) { return float(hash(x, y, seed) & 0xffff) / 65535.0f; }

// Smooth value noise in 0..1 with cells of `cell` pixels.
float noise(int px, int py, int cell, unsigned seed)
{
    // Blends the four lattice values at the corners of the cell around the pixel. The coordinates
    // must not be negative, since division and remainder round toward zero. For px = 60 and cell =
    // 48, cx is 1 and fx is 0.25, which the smoothing turns into about 0.156.
    const int cx = px / cell, cy = py / cell;
    float fx = float(px % cell) / float(cell), fy = float(py % cell) / float(cell);
    // This curve is flat at 0 and 1, so no crease shows where two cells meet.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const float top = lattice(cx, cy, seed) * (1 - fx) + lattice(cx + 1, cy, seed) * fx;
    const float bottom = lattice(cx, cy + 1, seed) * (1 - fx) + lattice(cx + 1, cy + 1, seed) * fx;
    return top * (1 - fy) + bottom * fy;
}

std::vector<uint8_t> groundOf(const MapDescription& map)
{
    const int cols = map.pieceCols * kTilesPerPiece, rows = map.pieceRows * kTilesPerPiece;
    std::vector<uint8_t> ground(size_t(cols) * size_t(rows), uint8_t(Ground::Grass));
    // Rectangles are clipped to the map, so one that hangs over an edge is filled in part, and an
    // empty one does nothing.
    auto fill = [&](const std::vector<TileRect>& rects, Ground kind) {
        for (const TileRect& r : rects)
            for (int row = std::max(r.row, 0); row < std::min(r.row + r.rows, rows); ++row)
                for (int col = std::max(r.col, 0); col < std::min(r.col + r.cols, cols); ++col)
                    ground[size_t(row) * size_t(cols) + size_t(col)] = uint8_t(kind);
    };
    // The order decides overlaps, as a later kind overwrites an earlier one: a gate laid over a
    // wall becomes a gate.
    fill(map.grass, Ground::TallGrass);
    fill(map.water, Ground::Water);
    fill(map.walls, Ground::Wall);
    fill(map.gates, Ground::Gate);
    return ground;
}

// Distance from a point to the segment a-b.
float segmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    const float length2 = dx * dx + dy * dy;
    // A segment whose ends coincide has no direction; t = 0 then measures to the point itself.
    float t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
    // Beyond either end the nearest point is that end, which rounds off the ends and corners of a
    // road.
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = ax + t * dx - px, ey = ay + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

Rgb groundColour(Ground kind, int x, int y, unsigned seed)
{
    const float n = noise(x, y, 48, seed);
    // The added 7 gives a pattern unrelated to n; the other offsets to the seed do the same.
    const float fine = noise(x, y, 6, seed + 7);
    switch (kind) {
    case Ground::Grass:
        return {60 + 30 * n + 12 * fine, 120 + 45 * n + 15 * fine, 50 + 20 * n};
    case Ground::TallGrass: {
        // About one in four cells of 3 x 9 pixels is brighter, which reads as upright blades.
        const float blade = (hash(x / 3, y / 9, seed + 3) & 3) == 0 ? 25.0f : 0.0f;
        return {35 + 20 * n, 95 + 30 * n + blade, 35 + 10 * n};
    }
    case Ground::Water: {
        // The noise shifts the phase of the wave, so the stripes bend.
        const float ripple = 0.5f + 0.5f * std::sin(float(x) * 0.08f + float(y) * 0.05f + 6 * n);
        return {30 + 20 * ripple, 80 + 40 * n + 20 * ripple, 160 + 40 * n};
    }
    case Ground::Wall: {
        const int course = y / 16;
        // Bricks are 32 x 16 pixels and odd courses shift by half a brick. Pixel (20, 20) is in
        // course 1 with offset 16: 36 % 32 = 4 and 20 % 16 = 4 are both past the 2-pixel mortar,
        // so it takes the shade of brick 1.
        const int offset = (course % 2) * 16;
        const bool mortar = y % 16 < 2 || (x + offset) % 32 < 2;
        const float shade = 110 + 50 * lattice((x + offset) / 32, course, seed);
        return mortar ? Rgb{70, 70, 72} : Rgb{shade, shade * 0.97f, shade * 0.92f};
    }
    case Ground::Gate: {
        const bool seam = x % 10 < 1;
        return seam ? Rgb{70, 40, 20} : Rgb{140 + 30 * fine, 90 + 20 * fine, 45};
    }
    }
    return {0, 0, 0};
}

// Clamped first, because converting a float outside the range of uint8_t is undefined.
uint8_t channel(float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f)); }

} // namespace

bool parseDescription(const std::string& json, MapDescription& out, std::string& error)
{
    rapidjson::Document doc;
    // Descriptions are written by hand, so comments and trailing commas are accepted.
    doc.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(json.data(), json.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        error = "not a JSON object";
        return false;
    }
    // Read through an int because readInt needs one; a negative seed wraps to a large unsigned
    // value.
    int seed = int(out.seed);
    std::vector<std::vector<int>> pieces, roads;
    // The chain stops at the first bad field, so error names that one. Fields read before it are
    // already in out, which is therefore not to be used after a failure.
    if (!readInt(doc, "mapId", out.mapId, error) || !readInt(doc, "resId", out.resId, error) ||
        !readInt(doc, "seed", seed, error) || !readInt(doc, "jpegQuality", out.jpegQuality, error) ||
        !readTuples(doc, "pieces", 2, pieces, error) || !readRects(doc, "water", out.water, error) ||
        !readRects(doc, "walls", out.walls, error) || !readRects(doc, "grass", out.grass, error) ||
        !readRects(doc, "gates", out.gates, error) || !readTuples(doc, "roads", 2, roads, error))
        return false;
    out.seed = unsigned(seed);
    // With several pairs the last one counts; with none the default size stays.
    for (const auto& p : pieces) {
        out.pieceCols = p[0];
        out.pieceRows = p[1];
    }
    for (const auto& r : roads)
        out.roads.emplace_back(r[0], r[1]);
    // Checked before anything is sized from them: at most 200 * 256 = 51200 pixels a side, so
    // later products of a side fit in an int.
    if (out.pieceCols < 1 || out.pieceRows < 1 || out.pieceCols > kMaxPieces || out.pieceRows > kMaxPieces) {
        error = "pieces: expected [[columns, rows]] of 1 to " + std::to_string(kMaxPieces);
        return false;
    }
    if (out.mapId < 1 || out.resId < 1) {
        error = "mapId and resId must be at least 1";
        return false;
    }
    // Gates are numbered from 100 in the grid, so this limit keeps their values within 100 to 399.
    if (out.gates.size() > 300) {
        error = "gates: at most 300 dynamic blocks";
        return false;
    }
    return true;
}

std::vector<int32_t> gridOf(const MapDescription& map)
{
    const std::vector<uint8_t> ground = groundOf(map);
    const int cols = map.pieceCols * kTilesPerPiece;
    std::vector<int32_t> grid(ground.size(), 0);
    for (size_t i = 0; i < ground.size(); ++i) {
        switch (Ground(ground[i])) {
        case Ground::Water:
        case Ground::Wall:
            grid[i] = 1;
            break;
        case Ground::TallGrass:
            grid[i] = 2;
            break;
        // Plain grass stays 0, and so do gate tiles until the loop below numbers them.
        default:
            break;
        }
    }
    // The ground knows that a tile is a gate but not which one, so the rectangles are walked
    // again. Where gates overlap, the later number stays.
    for (size_t k = 0; k < map.gates.size(); ++k) {
        const TileRect& r = map.gates[k];
        for (int row = r.row; row < r.row + r.rows; ++row)
            for (int col = r.col; col < r.col + r.cols; ++col)
                if (col >= 0 && col < cols && row >= 0 && size_t(row) * size_t(cols) + size_t(col) < grid.size())
                    grid[size_t(row) * size_t(cols) + size_t(col)] = int32_t(100 + k);
    }
    return grid;
}

// The description is held by reference and must outlive the artist. The ground is worked out once
// here and reused for each piece.
PieceArtist::PieceArtist(const MapDescription& map) : _map(map), _ground(groundOf(map)) {}

std::vector<uint8_t> PieceArtist::draw(int col, int row) const
{
    const MapDescription& map = _map;
    const int cols = map.pieceCols * kTilesPerPiece;
    std::vector<uint8_t> rgb(size_t(kPiece) * kPiece * 3);
    for (int y = 0; y < kPiece; ++y) {
        // From piece pixel to map pixel: in row 1, y = 10 becomes 266, which lies in tile row 8.
        const int my = row * kPiece + y;
        for (int x = 0; x < kPiece; ++x) {
            const int mx = col * kPiece + x;
            const Ground kind = Ground(_ground[size_t(my / kTile) * size_t(cols) + size_t(mx / kTile)]);
            Rgb c = groundColour(kind, mx, my, map.seed);
            // Roads are painted on grass only, so water, walls and gates stay visible where a road
            // crosses them.
            if (kind == Ground::Grass || kind == Ground::TallGrass) {
                // Starts far away, so fewer than two road points, which form no segment, draw no
                // road.
                float road = 1e9f;
                for (size_t i = 0; i + 1 < map.roads.size(); ++i)
                    road = std::min(road, segmentDistance(float(mx), float(my), float(map.roads[i].first),
                                                          float(map.roads[i].second), float(map.roads[i + 1].first),
                                                          float(map.roads[i + 1].second)));
                // 14 pixels to either side of the line, so a road is about 28 wide.
                if (road < 14) {
                    const float n = noise(mx, my, 5, map.seed + 11);
                    c = {180 + 30 * n, 155 + 25 * n, 100 + 20 * n};
                }
            }
            uint8_t* p = &rgb[(size_t(y) * kPiece + size_t(x)) * 3];
            p[0] = channel(c.r);
            p[1] = channel(c.g);
            p[2] = channel(c.b);
        }
    }
    return rgb;
}

bool writeJpeg(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height, int quality)
{
    // Closes the file on each way out; the deleter is not called for a null pointer.
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file.get());
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set before this call. They also
    // set a quality, so ours has to come after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg advances next_scanline as it takes rows, which ends the loop. Its row type is
        // not const, though compression only reads the pixels.
        JSAMPROW line = const_cast<JSAMPROW>(&rgb[size_t(info.next_scanline) * size_t(width) * 3]);
        jpeg_write_scanlines(&info, &line, 1);
    }
    // Writes out what is still buffered, so it must come before the error check on the file.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::ferror(file.get()) == 0;
}

bool generatePieceMap(const MapDescription& map, const std::string& assets, std::string& error)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(assets) / "map" / "CUTMap" / std::to_string(map.resId);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder.string();
        return false;
    }
    // Pieces are drawn and saved one by one, so only one piece's pixels are in memory at a time.
    const PieceArtist artist(map);
    for (int c = 0; c < map.pieceCols; ++c) {
        for (int r = 0; r < map.pieceRows; ++r) {
            const fs::path piece = folder / ("pic" + std::to_string(c) + "_" + std::to_string(r) + ".jpg");
            if (!writeJpeg(piece.string(), artist.draw(c, r), kPiece, kPiece, map.jpegQuality)) {
                error = "cannot write " + piece.string();
                return false;
            }
        }
    }
    // Reached only once all the pieces are saved. With the default 8 x 6 pieces the size is 2048 x
    // 1536 pixels and the grid 64 x 48 tiles.
    MapBlockData block;
    block.hasTag = true;
    block.version = MapBlockData::kNewestVersion;
    block.width = map.pieceCols * kPiece;
    block.height = map.pieceRows * kPiece;
    block.cols = map.pieceCols * kTilesPerPiece;
    block.rows = map.pieceRows * kTilesPerPiece;
    block.grid = gridOf(map);
    for (const auto& [x, y] : map.roads)
        block.roads.push_back({x, y});
    for (size_t k = 0; k < map.gates.size(); ++k)
        block.dynamicBlocks.push_back({int32_t(k), false, {}});
    // The folder is named by resId and this file by mapId, so maps that share their art can each
    // have a block file there.
    const fs::path blockFile = folder / (std::to_string(map.mapId) + "_block.bin");
    if (!writeMapBlockFile(block).SaveToFile(blockFile.string())) {
        error = "cannot write " + blockFile.string();
        return false;
    }
    return true;
}

} // namespace mapgen

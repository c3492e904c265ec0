#pragma once
// Draws a piece map (256 x 256 JPEG pieces) and writes its block file from a small description:
// the size in pieces, and rectangles of water, walls, tall grass and a dynamic gate, so a demo
// or a benchmark has a real streamed map to walk on.

#include <cstdint>
#include <string>
#include <vector>

namespace mapgen {

// A rectangle of tiles.
struct TileRect {
    int col = 0, row = 0, cols = 0, rows = 0;
};

struct MapDescription {
    int mapId = 1;
    int resId = 1;
    int pieceCols = 8, pieceRows = 6;
    unsigned seed = 1;
    std::vector<TileRect> water; // blocked
    std::vector<TileRect> walls; // blocked
    std::vector<TileRect> grass; // walkable, drawn translucent (grid value 2)
    std::vector<TileRect> gates; // dynamic block k for the k-th gate (grid value 100 + k)
    std::vector<std::pair<int, int>> roads; // road points in map pixels
    int jpegQuality = 85;
};

// Reads a description from its JSON text; false with the faulty field in error.
bool parseDescription(const std::string& json, MapDescription& out, std::string& error);

// The grid value of every tile, row-major.
std::vector<int32_t> gridOf(const MapDescription& map);

// Draws the pieces of one map: grass, tall grass, water, stone walls, wooden gates and sandy roads.
class PieceArtist {
public:
    explicit PieceArtist(const MapDescription& map);
    // The RGB pixels of piece (col, row), 256 x 256, top row first.
    std::vector<uint8_t> draw(int col, int row) const;

private:
    const MapDescription& _map;
    std::vector<uint8_t> _ground; // the kind of ground of every tile, row-major
};

// Encodes RGB pixels as a baseline JPEG file; false when it cannot be written.
bool writeJpeg(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height, int quality);

// Writes "<assets>/map/CUTMap/<res>/pic<c>_<r>.jpg" for every piece and "<map>_block.bin" beside
// them; assets is the package's asset folder. False with the reason in error.
bool generatePieceMap(const MapDescription& map, const std::string& assets, std::string& error);

} // namespace mapgen

// mapgen: draws a streamed piece map (JPEG pieces of 256 x 256 pixels) and its block file.

#include "tools/mapgen/MapGen.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// The field names here must stay in step with those parseDescription looks up, since it ignores
// names it does not know.
const char* const kUsage =
    "Usage: mapgen <description.json> <assets folder>\n"
    "\n"
    "Draws the pieces of a map and writes them with its block file to\n"
    "<assets folder>/map/CUTMap/<resId>/ (pic<col>_<row>.jpg and <mapId>_block.bin).\n"
    "\n"
    "The description: {\"mapId\": 1, \"resId\": 1, \"pieces\": [[columns, rows]], \"seed\": 7,\n"
    "  \"water\": [[col, row, cols, rows], ...], \"walls\": [...], \"grass\": [...], \"gates\": [...],\n"
    "  \"roads\": [[x, y], ...]}: rectangles in tiles of 32 pixels, road points in map pixels.\n"
    "Water and walls block, tall grass is walkable and drawn translucent, gate k is dynamic block k.\n"
    "Exit status: 0 on success, 1 when the description is wrong or a file cannot be written, 2 on a usage error.\n";

} // namespace

int main(int argc, char** argv)
{
    // Tested before the argument count, because a lone help flag would otherwise count as a usage
    // error.
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (argc != 3) {
        std::cerr << kUsage;
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "mapgen: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream text;
    // The parser takes the whole text at once. An empty file leaves the text empty, and
    // parseDescription then reports that it is not a JSON object.
    text << in.rdbuf();
    // Starts with the defaults, which stay for fields that the description leaves out.
    mapgen::MapDescription map;
    std::string error;
    if (!mapgen::parseDescription(text.str(), map, error)) {
        std::cerr << "mapgen: " << argv[1] << ": " << error << "\n";
        return 1;
    }
    // Files are written as it goes, so after a failure the pieces finished before it remain in the
    // folder.
    if (!mapgen::generatePieceMap(map, argv[2], error)) {
        std::cerr << "mapgen: " << error << "\n";
        return 1;
    }
    return 0;
}

// The TMX reader, the extra-data step and the layer-data decoders on arbitrary bytes: no crash,
// no read past the input, no allocation beyond what the input can justify.

#include "engine/base/Log.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "engine/tilemap/TMXTileData.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (engine::setLogSink([](std::string_view) {}), true);
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (auto map = engine::TMXMapInfo::createWithXML(text, "fuzz/map.tmx")) {
        const engine::Size mapSize = map->getMapSize();
        engine::TMXExtraData extra{int(mapSize.width), int(mapSize.height), {data, data + size}};
        (void)engine::applyExtraData(*map, extra);
    }
    // The decoders alone, with a cell count taken from the first byte.
    const size_t cells = size > 0 ? data[0] : 0;
    std::string error;
    for (const char* compression : {"", "zlib", "gzip"})
        (void)engine::decodeTileData(text, "base64", compression, cells, error);
    (void)engine::decodeTileData(text, "csv", "", cells, error);
    return 0;
}

// Reads arbitrary bytes as a map block file and as a tile-map extra file. Neither may fault; a
// tagged block file, once written again, reads back completely to the same bytes.

#include "FrameWork/FW_GameScene/MapBlockFile.h"

#include <cstdlib>
#include <cstring>

namespace {

bool sameBytes(const CDataWriteBuff& a, const CDataWriteBuff& b)
{
    return a.GetLength() == b.GetLength() && std::memcmp(a.GetData(), b.GetData(), size_t(a.GetLength())) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TileMapExtraData extra;
    readTileMapExtraFile(data, unsigned(size), extra);

    MapBlockData first;
    readMapBlockFile(data, unsigned(size), first);
    // An untagged file may begin with bytes that spell the tag: only tagged ones must round-trip.
    if (!first.hasTag)
        return 0;
    const CDataWriteBuff saved = writeMapBlockFile(first);
    MapBlockData second;
    if (readMapBlockFile(saved.GetData(), unsigned(saved.GetLength()), second) != DataFileResult::Complete)
        std::abort();
    if (!sameBytes(writeMapBlockFile(second), saved))
        std::abort();
    return 0;
}

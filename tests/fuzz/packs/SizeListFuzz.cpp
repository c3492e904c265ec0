// The size list: entries only from whole 8-byte records inside the data.

#include "GameRes/AssetsIndex.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const auto& [hash, entry] : assets::parseSizeList(data, size)) {
        if (entry.hashCode != hash || entry.offset % 8 != 0 || entry.offset + 8 > size)
            std::abort();
    }
    return 0;
}

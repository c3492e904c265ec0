// The sub-pack checksum list: digests only from whole 32-character entries inside the data, one
// for each pack from 2 up to the highest tag.

#include "GameRes/AssetsIndex.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte is the highest pack tag; the rest is the list.
    const int maxTag = data[0] - 64;
    const auto digests = assets::parseSubPackMd5(data + 1, size - 1, maxTag);
    if (digests.size() > (size - 1) / 32 || (maxTag < 2 && !digests.empty()))
        std::abort();
    int expected = 2;
    for (const auto& [tag, digest] : digests) {
        if (tag != expected++ || tag > maxTag || digest.size() != 32)
            std::abort();
    }
    return 0;
}

// The tag list: the maximum and one present pack per whole integer after it.

#include "GameRes/AssetsIndex.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const assets::TagList tags = assets::parseTagList(data, size);
    if (tags.present.size() != (size < 4 ? 0 : size / 4 - 1))
        std::abort();
    return 0;
}

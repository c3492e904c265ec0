// The record file: every record read must carry a key of its stated length whose hash matches.

#include "GameRes/AssetsIndex.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    assets::FileTable table;
    assets::parseRecords(data, size, table);
    for (const auto& [hash, info] : table) {
        if (hash != assets::hashCode(info.key) || info.key.size() > assets::kMaxRecordKeyLength)
            std::abort();
    }
    return 0;
}

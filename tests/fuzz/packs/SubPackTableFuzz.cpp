// The sub-pack table: whatever it accepts writes back to a table that reads the same.

#include "GameRes/AssetsIndex.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    assets::SubPackTable table;
    if (!assets::parseSubPackTable(data, size, table))
        return 0;
    const assets::Bytes written = assets::encodeSubPackTable(table);
    assets::SubPackTable again;
    if (!assets::parseSubPackTable(written.data(), written.size(), again) || again.size() != table.size())
        std::abort();
    for (const auto& [fragment, info] : table) {
        const auto found = again.find(fragment);
        if (found == again.end() || found->second.tag != info.tag || found->second.substitute != info.substitute)
            std::abort();
    }
    return 0;
}

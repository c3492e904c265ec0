// The package's file list ("name*size#" records) the launch check reads: any text parses, and the
// records written back in the same form read back the same.

#include "GameRes/AssetsIndex.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto records = assets::parseFileList(std::string(reinterpret_cast<const char*>(data), size));
    std::string written;
    for (const assets::FileListRecord& record : records) {
        if (record.name.find('#') != std::string::npos || record.name.find('*') != std::string::npos)
            std::abort();
        written += record.name + "*" + std::to_string(record.size) + "#";
    }
    const auto again = assets::parseFileList(written);
    if (again.size() != records.size())
        std::abort();
    for (size_t i = 0; i < records.size(); ++i)
        if (again[i].name != records[i].name || again[i].size != records[i].size)
            std::abort();
    return 0;
}

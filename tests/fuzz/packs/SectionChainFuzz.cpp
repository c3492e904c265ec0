// A section chain in a damaged pack: reading, measuring, listing and rewriting the file that starts
// at offset 0 must stay inside the pack and inside the buffers, whatever the headers say, and an
// accepted rewrite must read back as written.

#include "GameRes/AssetsFile.h"
#include "engine/base/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One scratch pack per fuzzing process, rewritten for every input.
const std::string& scratchPath()
{
    static const std::string path = [] {
        std::string name = (std::filesystem::temp_directory_path() / "fuzz-pack-XXXXXX").string();
        const int fd = mkstemp(name.data());
        if (fd >= 0)
            close(fd);
        return name;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const engine::LogSink quiet = engine::setLogSink([](std::string_view) {});
    if (size < sizeof(FILE_HEADER) + 4)
        return 0;
    // The last 4 bytes choose the new size of the rewrite; the rest is the pack.
    uint32_t newSize = 0;
    std::memcpy(&newSize, data + size - 4, 4);
    newSize %= 4096;
    const size_t packSize = size - 4;
    std::FILE* file = std::fopen(scratchPath().c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, packSize, file);
    std::fclose(file);

    CAssetsFile pack;
    if (!pack.init(1, scratchPath()))
        return 0;
    FILE_HEADER first;
    std::memcpy(&first, data, sizeof first);
    const FILE_INFO info{first.hashCode, 0, 1, "#fuzz"};
    unsigned readSize = 0;
    if (auto bytes = pack.read(info, readSize, true); bytes && bytes[readSize] != 0)
        std::abort();
    pack.getFileLength(info);
    std::vector<FILE_HEADER> sections;
    pack.getSections(info, sections);

    FILE_HEADER header;
    header.hashCode = first.hashCode;
    header.totalSize = header.length = newSize;
    const std::vector<unsigned char> content(newSize, 0x5A);
    const uint64_t before = pack.getLength();
    if (pack.update(info, header, content.data())) {
        // A rewrite grows the pack by one new section at most.
        if (pack.getLength() > before + sizeof(FILE_HEADER) + newSize)
            std::abort();
        unsigned size2 = 0;
        auto again = pack.read(info, size2, false);
        if (!again || size2 != newSize || std::memcmp(again.get(), content.data(), newSize) != 0)
            std::abort();
    }
    return 0;
}

/*
 * Builds packs for tests in two ways. writePackSet passes files through the pack set writer into a
 * folder, while RawPack joins headers and data in memory, so that a test can lay out a chain
 * itself and patch it afterwards. The other helpers make a header for a file or read one back from
 * pack bytes.
 */
#include "PackFixture.h"

#include "GameRes/AssetsPackSetWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace packfixture {

void writePackSet(const std::string& folder, const std::vector<StoredFile>& files, const assets::SubPackTable& table,
                  const std::vector<int>& present)
{
    std::filesystem::create_directories(folder);
    // A failed ASSERT returns from this helper only, so the calling test goes on with whatever was
    // written until then.
    CAssetsPackSetWriter writer(folder);
    for (const StoredFile& file : files)
        ASSERT_TRUE(writer.addFile(file.tag, file.key, file.bytes.data(), uint32_t(file.bytes.size()))) << writer.error();
    ASSERT_TRUE(writer.finish(table, present)) << writer.error();
}

std::string pattern(size_t n, unsigned seed)
{
    std::string bytes(n, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after a few steps.
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

uint32_t RawPack::add(FILE_HEADER header, const std::string& data)
{
    const auto offset = static_cast<uint32_t>(bytes.size());
    header.pos = offset;
    bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
    bytes += data;
    return offset;
}

// The offset must be one that add returned, as nothing checks that a whole header fits there.
void RawPack::patch(uint32_t offset, const FILE_HEADER& header)
{
    std::memcpy(bytes.data() + offset, &header, sizeof header);
}

FILE_HEADER RawPack::headerAt(uint32_t offset) const { return headerIn(bytes, offset); }

FILE_HEADER singleSection(const std::string& key, uint32_t size, uint32_t tag)
{
    FILE_HEADER header;
    header.tag = tag;
    header.hashCode = assets::hashCode(key);
    header.totalSize = size;
    header.length = size;
    return header;
}

std::string readPack(const std::string& path) { return testsupport::readWholeFile(path); }

FILE_HEADER headerIn(const std::string& packBytes, uint32_t offset)
{
    FILE_HEADER header;
    // An offset too near the end leaves the header as its default constructor made it.
    if (offset + sizeof header <= packBytes.size())
        std::memcpy(&header, packBytes.data() + offset, sizeof header);
    return header;
}

} // namespace packfixture

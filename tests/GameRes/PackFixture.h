#pragma once
// Packs for the tests: whole storage folders through the pack set writer, or packs laid out
// section by section to show a particular chain.

#include "GameRes/AssetsIndex.h"

#include <cstdint>
#include <string>
#include <vector>

namespace packfixture {

struct StoredFile {
    std::string key;
    std::string bytes;
    int tag = 1;
};

// Packs, record file, size list, tag list, sub-pack table and checksums of the files in the
// folder (created when missing). present: the packs the tag list names, all when empty.
void writePackSet(const std::string& folder, const std::vector<StoredFile>& files,
                  const assets::SubPackTable& table = {}, const std::vector<int>& present = {});

// n bytes that differ from position to position, different for each seed.
std::string pattern(size_t n, unsigned seed);

// A pack laid out by hand.
struct RawPack {
    std::string bytes;
    // Appends a header (pos set to where it goes) and its data; returns the header's offset.
    uint32_t add(FILE_HEADER header, const std::string& data);
    void patch(uint32_t offset, const FILE_HEADER& header);
    FILE_HEADER headerAt(uint32_t offset) const;
};

// A file of a single section holding the data.
FILE_HEADER singleSection(const std::string& key, uint32_t size, uint32_t tag = 1);

// The stored bytes of a file in a pack file on disk, as a string.
std::string readPack(const std::string& path);
FILE_HEADER headerIn(const std::string& packBytes, uint32_t offset);

} // namespace packfixture

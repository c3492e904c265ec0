#pragma once
// Writes a complete set of packs and index files into a folder: the packs file by file, then the
// record file, size list, tag list, sub-pack table and sub-pack checksums.

#include "GameRes/AssetsIndex.h"
#include "GameRes/AssetsPackWriter.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CAssetsPackSetWriter {
public:
    // The folder must exist; files of the set already in it are replaced.
    explicit CAssetsPackSetWriter(std::string folder);

    // Stores the file in pack tag (1 and up).
    bool addFile(int tag, const std::string& key, const void* data, uint32_t size);
    // Closes the packs and writes the index files. present: the packs the tag list names (all
    // written packs when empty), in that order.
    bool finish(const assets::SubPackTable& table, const std::vector<int>& present = {});

    // The packs written so far, by tag.
    int maxTag() const { return m_packs.empty() ? 0 : m_packs.rbegin()->first; }
    const std::vector<FILE_INFO>& files() const { return m_files; }
    // What went wrong, for the message of a failed call.
    const std::string& error() const { return m_error; }

private:
    bool fail(std::string message);
    bool writeIndexFile(const char* name, const void* data, size_t size);
    bool writeChecksums();

    std::string m_folder;
    std::map<int, std::unique_ptr<CAssetsPackWriter>> m_packs;
    std::vector<FILE_INFO> m_files;
    std::vector<uint32_t> m_sizes;
    std::string m_error;
};

namespace assets {

// MD5 of a whole file as lowercase hexadecimal text, empty when it cannot be read.
std::string fileMd5(const std::string& path);

} // namespace assets

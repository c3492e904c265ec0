#pragma once
// Writes a new pack-format file (a pack, or the update pack) one file per section, for the tools
// that build packs and updates.

#include "GameRes/AssetsFormat.h"
#include "GameRes/PackFileIO.h"

#include <cstdint>
#include <string>

class CAssetsPackWriter {
public:
    CAssetsPackWriter() = default;
    ~CAssetsPackWriter();
    CAssetsPackWriter(const CAssetsPackWriter&) = delete;
    CAssetsPackWriter& operator=(const CAssetsPackWriter&) = delete;

    // Starts the file; what was at the path stays there until close() replaces it.
    bool open(const std::string& path);
    // Appends one single-section file stored for pack tag; header.pos tells where it went. False
    // when the pack would outgrow its 32-bit offsets or the write fails.
    bool addFile(uint32_t tag, const std::string& key, const void* data, uint32_t size, FILE_HEADER& header);
    // Makes the file durable and puts it in place; false when anything written was lost.
    bool close();

    uint64_t length() const { return m_length; }

private:
    void discard();

    std::string m_path;
    std::string m_temporary;
    assets::FileDescriptor m_fd;
    uint64_t m_length = 0;
    bool m_failed = false;
};

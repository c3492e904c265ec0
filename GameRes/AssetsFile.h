#pragma once
// One open pack: reads stored files out of their section chains, appends files and rewrites them
// in place. Any thread may call it. Reads of stored files are positioned reads that share no file
// position, so they take no lock and readers never wait for one another; every other operation
// holds the pack's own mutex. A stored file is never rewritten while it is read: the pack manager
// keeps its table lock shared across a read and alone across a write.

#include "GameRes/AssetsFormat.h"

#include <cstdint>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CAssetsFile {
public:
    // What is wrong with a stored file's chain, as a rewrite checks it before touching anything.
    enum class ChainFault { None, TagMismatch, ReadFailed, HashMismatch, SizeZero, SectionInfo, SectionHash, SectionPosOrLen };

    CAssetsFile() = default;
    ~CAssetsFile();
    CAssetsFile(const CAssetsFile&) = delete;
    CAssetsFile& operator=(const CAssetsFile&) = delete;

    // Opens the pack for reading and writing; a missing or empty file fails.
    bool init(unsigned tag, const std::string& path);

    // The stored file's bytes (a zero byte after them when text is asked for), or null.
    std::unique_ptr<unsigned char[]> read(const FILE_INFO& info, unsigned& size, bool text);
    // Where a read puts a stored file: a buffer of at least the given total size, or null to refuse.
    using BufferFor = std::function<unsigned char*(uint32_t totalSize)>;
    // Reads the stored file straight into the buffer bufferFor hands back; false when it cannot be
    // read (the buffer's content is then undefined).
    bool readInto(const FILE_INFO& info, const BufferFor& bufferFor);
    // The stored file's total size, 0 when it cannot be told.
    unsigned getFileLength(const FILE_INFO& info);
    // Appends header and header.totalSize bytes of data at the end; header.pos and header.tag are
    // set to where and in which pack it was written.
    bool add(FILE_HEADER& header, const unsigned char* data);
    // Rewrites the stored file with header.totalSize bytes of data, reusing its sections.
    bool update(const FILE_INFO& info, const FILE_HEADER& header, const unsigned char* data);
    // The first header and the continuation headers of a stored file, in chain order.
    ChainFault getSections(const FILE_INFO& info, std::vector<FILE_HEADER>& sections);

    bool zeroData(uint64_t offset, uint64_t size);
    bool readData(uint64_t offset, void* dst, size_t size);
    bool writeData(uint64_t offset, const void* src, size_t size);

    unsigned getTag() const { return m_tag; }
    const std::string& getPath() const { return m_path; }
    uint64_t getLength();
    // Reads the length again after the file was changed from outside (an undone change).
    void reloadLength();

private:
    struct Section {
        uint64_t at = 0;
        FILE_HEADER header;
    };
    struct Rewrite;

    bool seekTo(uint64_t offset);
    // Positioned read of exactly size bytes, without the file position or the mutex.
    bool preadAt(uint64_t offset, void* dst, size_t size) const;
    bool readAt(uint64_t offset, void* dst, size_t size);
    bool writeAt(uint64_t offset, const void* src, size_t size);
    bool zeroAt(uint64_t offset, uint64_t size);
    bool writeHeaderAt(uint64_t offset, FILE_HEADER header);
    bool readChainInto(const FILE_INFO& info, const FILE_HEADER& first, unsigned char* buffer);
    ChainFault loadChain(const FILE_INFO& info, FILE_HEADER& first, std::vector<Section>& rest);
    static bool sectionsOverlap(uint64_t firstAt, uint64_t firstSpan, const std::vector<Section>& rest);
    bool rewriteGuarded(const Rewrite& job);
    bool rewrite(const Rewrite& job);
    bool rewriteInFirstSection(const Rewrite& job);
    bool rewriteInChain(const Rewrite& job);
    bool rewriteWithNewSection(const Rewrite& job);
    void refreshLength();

    std::string m_path;
    // Read by lock-free readers while a writer under the mutex appends.
    std::atomic<uint64_t> m_packageLen = 0;
    std::FILE* m_file = nullptr;
    int m_fd = -1;
    unsigned m_tag = 0;
    std::mutex m_mutex;
};

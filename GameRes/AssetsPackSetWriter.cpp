/*
 * Builds a complete set of packs with its index files in one folder. addFile writes data into a
 * pack at once but only notes the file's place and size in memory; finish then closes the packs
 * and writes the indexes from those notes. Until finish has succeeded, the index files do not
 * describe the new packs. The first step to fail leaves its reason in m_error.
 */
#include "GameRes/AssetsPackSetWriter.h"

#include "FrameWork/FW_Util/Md5Util.h"
#include "GameRes/PackFileIO.h"

#include <cstdio>

CAssetsPackSetWriter::CAssetsPackSetWriter(std::string folder) : m_folder(std::move(folder))
{
    if (!m_folder.empty() && m_folder.back() != '/')
        m_folder.push_back('/');
}

// Always returns false, so callers can record the reason and leave in one statement.
bool CAssetsPackSetWriter::fail(std::string message)
{
    m_error = std::move(message);
    return false;
}

bool CAssetsPackSetWriter::addFile(int tag, const std::string& key, const void* data, uint32_t size)
{
    if (tag < 1)
        return fail("pack number " + std::to_string(tag) + " for " + key + " (packs start at 1)");
    if (key.size() > assets::kMaxRecordKeyLength)
        return fail("key longer than 510 bytes: " + key);
    auto& pack = m_packs[tag];
    if (!pack) {
        pack = std::make_unique<CAssetsPackWriter>();
        if (!pack->open(m_folder + assets::packFileName(tag)))
            return fail("cannot write " + m_folder + assets::packFileName(tag));
    }
    FILE_HEADER header;
    if (!pack->addFile(static_cast<uint32_t>(tag), key, data, size, header))
        return fail("cannot add " + key + " to " + assets::packFileName(tag) + " (write failed or pack over 4 GiB)");
    // m_files and m_sizes grow together, and finish pairs them by index; a push to one alone would
    // give files the wrong sizes.
    m_files.push_back(FILE_INFO{header.hashCode, header.pos, static_cast<uint32_t>(tag), key});
    m_sizes.push_back(size);
    return true;
}

bool CAssetsPackSetWriter::writeIndexFile(const char* name, const void* data, size_t size)
{
    const std::string path = m_folder + name;
    return assets::replaceFile(path, data, size) || fail("cannot write " + path);
}

bool CAssetsPackSetWriter::finish(const assets::SubPackTable& table, const std::vector<int>& present)
{
    // Packs are closed before anything else because writeChecksums reads them back from disk.
    for (auto& [tag, pack] : m_packs) {
        if (!pack->close())
            return fail("cannot write " + m_folder + assets::packFileName(tag));
    }
    CDataWriteBuff records;
    CDataWriteBuff sizes;
    for (size_t i = 0; i < m_files.size(); ++i) {
        assets::appendRecord(records, m_files[i].tag, m_files[i].offset, m_files[i].key);
        assets::appendSizeEntry(sizes, m_files[i].hashCode, m_sizes[i]);
    }
    // An empty `present` means that every pack written here is listed, in ascending order.
    assets::TagList tags{maxTag(), present};
    if (tags.present.empty()) {
        for (const auto& entry : m_packs)
            tags.present.push_back(entry.first);
    }
    const assets::Bytes tagList = assets::encodeTagList(tags);
    const assets::Bytes subPacks = assets::encodeSubPackTable(table);
    return writeIndexFile(assets::kRecordFile, records.GetData(), size_t(records.GetLength())) &&
           writeIndexFile(assets::kSizeListFile, sizes.GetData(), size_t(sizes.GetLength())) &&
           writeIndexFile(assets::kTagListFile, tagList.data(), tagList.size()) &&
           writeIndexFile(assets::kSubPackFile, subPacks.data(), subPacks.size()) &&
           writeChecksums();
}

// Digests are joined without pack numbers, so a skipped pack would shift all later ones. That is
// why an unreadable pack in the range ends the step. Pack 1 gets no digest.
bool CAssetsPackSetWriter::writeChecksums()
{
    std::string digests;
    for (int tag = 2; tag <= maxTag(); ++tag) {
        const std::string path = m_folder + assets::packFileName(tag);
        std::string md5 = assets::fileMd5(path);
        if (md5.size() != assets::kPackMd5Length)
            return fail("cannot read " + path + " back for its checksum");
        digests += md5;
    }
    return writeIndexFile(assets::kSubPackMd5File, digests.data(), digests.size());
}

namespace assets {

std::string fileMd5(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    CMd5Util md5;
    unsigned char chunk[64 * 1024];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        md5.update(chunk, got);
    // fread returns 0 both at the end and on an error; without this check a half-read file would
    // get a plausible digest.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return {};
    md5.finalize();
    return md5.hexdigest();
}

} // namespace assets

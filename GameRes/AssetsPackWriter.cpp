#include "GameRes/AssetsPackWriter.h"

CAssetsPackWriter::~CAssetsPackWriter()
{
    if (m_file)
        std::fclose(m_file);
}

bool CAssetsPackWriter::open(const std::string& path)
{
    if (m_file)
        std::fclose(m_file);
    m_file = std::fopen(path.c_str(), "wb");
    m_length = 0;
    m_failed = m_file == nullptr;
    return !m_failed;
}

bool CAssetsPackWriter::addFile(uint32_t tag, const std::string& key, const void* data, uint32_t size,
                                FILE_HEADER& header)
{
    if (!m_file || m_failed || m_length + sizeof(FILE_HEADER) + size > UINT32_MAX)
        return false;
    header = FILE_HEADER{};
    header.pos = static_cast<uint32_t>(m_length);
    header.tag = tag;
    header.hashCode = assets::hashCode(key);
    header.totalSize = size;
    header.length = size;
    const bool written = std::fwrite(&header, sizeof header, 1, m_file) == 1 &&
                         (size == 0 || std::fwrite(data, 1, size, m_file) == size);
    if (!written) {
        m_failed = true;
        return false;
    }
    m_length += sizeof header + size;
    return true;
}

bool CAssetsPackWriter::close()
{
    if (!m_file)
        return false;
    const bool flushed = std::fclose(m_file) == 0;
    m_file = nullptr;
    return flushed && !m_failed;
}

#include "GameRes/AssetsPackWriter.h"

#include "GameRes/PackFileIO.h"

#include <fcntl.h>

CAssetsPackWriter::~CAssetsPackWriter() { discard(); }

// A pack that was never closed must not stay beside the one it was to replace.
void CAssetsPackWriter::discard()
{
    if (!m_fd)
        return;
    m_fd.reset();
    assets::packFileIO().remove(m_temporary);
}

bool CAssetsPackWriter::open(const std::string& path)
{
    discard();
    // Written beside the target and renamed over it when closed: an interrupted write leaves the
    // old file whole.
    m_path = path;
    m_temporary = assets::temporaryPathFor(path);
    m_fd = assets::FileDescriptor(assets::packFileIO().open(m_temporary, O_WRONLY | O_CREAT | O_TRUNC, 0644));
    m_length = 0;
    m_failed = !m_fd;
    return !m_failed;
}

bool CAssetsPackWriter::addFile(uint32_t tag, const std::string& key, const void* data, uint32_t size,
                                FILE_HEADER& header)
{
    if (!m_fd || m_failed || m_length + sizeof(FILE_HEADER) + size > UINT32_MAX)
        return false;
    header = FILE_HEADER{};
    header.pos = static_cast<uint32_t>(m_length);
    header.tag = tag;
    header.hashCode = assets::hashCode(key);
    header.totalSize = size;
    header.length = size;
    const bool written = assets::writeFully(m_fd.get(), m_length, &header, sizeof header) &&
                         assets::writeFully(m_fd.get(), m_length + sizeof header, data, size);
    if (!written) {
        m_failed = true;
        return false;
    }
    m_length += sizeof header + size;
    return true;
}

bool CAssetsPackWriter::close()
{
    if (!m_fd)
        return false;
    assets::PackFileIO& io = assets::packFileIO();
    const bool ok = !m_failed && io.sync(m_fd.get()) && io.rename(m_temporary, m_path) &&
                    assets::syncFolder(assets::folderOf(m_path));
    m_fd.reset();
    if (!ok)
        io.remove(m_temporary);
    return ok;
}

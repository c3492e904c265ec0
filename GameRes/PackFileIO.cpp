/*
 * Carries out file changes through a replaceable layer and builds whole-file replacement on top of
 * it. The order there is fixed: write a temporary file, sync it, rename it over the target, sync
 * the folder.
 */
#include "GameRes/PackFileIO.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace assets {

namespace {

PackFileIO g_realIO;
std::atomic<PackFileIO*> g_io{&g_realIO};
std::atomic<unsigned> g_temporaryCounter{0};

} // namespace

int PackFileIO::open(const std::string& path, int flags, mode_t mode)
{
    int fd = -1;
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t PackFileIO::pwrite(int fd, const void* data, size_t size, uint64_t offset)
{
    return ::pwrite(fd, data, size, static_cast<off_t>(offset));
}

bool PackFileIO::sync(int fd) { return ::fsync(fd) == 0; }

bool PackFileIO::truncate(int fd, uint64_t length) { return ::ftruncate(fd, static_cast<off_t>(length)) == 0; }

bool PackFileIO::rename(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// A file that is already gone counts as removed, so a clean-up can be repeated.
bool PackFileIO::remove(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

PackFileIO& packFileIO() { return *g_io.load(); }

void setPackFileIO(PackFileIO* io) { g_io.store(io ? io : &g_realIO); }

void FileDescriptor::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

bool writeFully(int fd, uint64_t offset, const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t written = packFileIO().pwrite(fd, bytes, size, offset);
        if (written < 0 && errno == EINTR)
            continue;
        // Zero bytes written is a failure too, or the loop might never end. After a short write it
        // goes on with the rest: 4 of 10 bytes written at offset 100 leaves 6 for offset 104.
        if (written <= 0)
            return false;
        bytes += written;
        offset += static_cast<uint64_t>(written);
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool syncFolder(const std::string& folder)
{
    FileDescriptor fd(packFileIO().open(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY, 0));
    return fd && packFileIO().sync(fd.get());
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string temporaryPathFor(const std::string& path)
{
    // The process id separates processes, the counter separates calls: the first call in process
    // 120 turns "a.bin" into "a.bin.part120-1". The journal clean-up in PackJournal.cpp searches
    // for the same ".part", so the two must change together.
    return path + ".part" + std::to_string(getpid()) + "-" + std::to_string(++g_temporaryCounter);
}

bool replaceFile(const std::string& path, const void* data, size_t size)
{
    PackFileIO& io = packFileIO();
    const std::string temporary = temporaryPathFor(path);
    FileDescriptor fd(io.open(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0644));
    // Synced before the rename; otherwise a crash could leave the target's name on contents that
    // never reached the disk.
    bool ok = fd && writeFully(fd.get(), 0, data, size) && io.sync(fd.get());
    fd.reset();
    ok = ok && io.rename(temporary, path) && syncFolder(folderOf(path));
    // If just the folder sync failed, the rename has already happened: the target then holds the
    // new bytes although the result is false.
    if (!ok)
        io.remove(temporary);
    return ok;
}

} // namespace assets

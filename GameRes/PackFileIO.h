#pragma once
// The file calls through which every change to the packs and their index files goes. By default
// they are the real system calls; the tests put a layer in their place that fails or cuts writes,
// to prove that an interrupted change never leaves a pack that reads as garbage.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace assets {

class PackFileIO {
public:
    virtual ~PackFileIO() = default;

    // As open(2): a descriptor, or -1.
    virtual int open(const std::string& path, int flags, mode_t mode);
    // As pwrite(2): the bytes written (possibly fewer than asked), or -1.
    virtual ssize_t pwrite(int fd, const void* data, size_t size, uint64_t offset);
    // Makes what was written to the file (or to the folder's entries) durable.
    virtual bool sync(int fd);
    virtual bool truncate(int fd, uint64_t length);
    virtual bool rename(const std::string& from, const std::string& to);
    virtual bool remove(const std::string& path);
};

// The layer in use.
PackFileIO& packFileIO();
// Puts a layer in place (not owned); null brings back the real calls. Set it while no pack is
// being changed.
void setPackFileIO(PackFileIO* io);

// Writes all the bytes at offset, retrying after a short write; false when the layer stops.
bool writeFully(int fd, uint64_t offset, const void* data, size_t size);
// Makes a folder's new, renamed and removed entries durable.
bool syncFolder(const std::string& folder);
// The folder part of a path, with its trailing slash ("" for a bare name).
std::string folderOf(const std::string& path);
// A name beside the path for a file that is to replace it, of its own for every call, so that two
// writers of one file never share it.
std::string temporaryPathFor(const std::string& path);
// Replaces a whole file: the bytes go to a temporary file beside it, which is made durable and
// then renamed over the target, so the target always holds its old or its new bytes.
bool replaceFile(const std::string& path, const void* data, size_t size);

// An open descriptor, closed when it goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

} // namespace assets

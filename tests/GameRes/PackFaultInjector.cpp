/*
 * Carries out the pack code's file calls for real until a chosen step, then makes one of them fail
 * or stops them all. Calls that change the disk pass through changing() or, for writes, through
 * pwrite's own counting, and a refused call sets errno as a real failure would. Once m_cut is set
 * it stays set, so the files keep the state they had at the cut.
 */
#include "PackFaultInjector.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace packfault {

const char* faultName(Fault fault)
{
    switch (fault) {
    case Fault::None: return "none";
    case Fault::FailedWrite: return "failed write";
    case Fault::ShortWrite: return "short write";
    case Fault::DiskFull: return "disk full";
    case Fault::FailedSync: return "failed sync";
    case Fault::FailedRename: return "failed rename";
    case Fault::PowerCut: return "power cut";
    case Fault::CutAfterBytes: return "cut after bytes";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

FaultInjector::FaultInjector(Fault fault, uint64_t step) : m_fault(fault), m_step(step)
{
    // The destructor puts back the real calls, not a layer installed earlier, so the lifetimes of
    // two injectors must not overlap.
    assets::setPackFileIO(this);
}

FaultInjector::~FaultInjector() { assets::setPackFileIO(nullptr); }

bool FaultInjector::refuse(int error)
{
    // Returns false in each case, so a bool caller can return the result directly; pwrite uses the
    // comma operator to return -1 instead.
    errno = error;
    return false;
}

bool FaultInjector::changing()
{
    // m_calls advances only for PowerCut and while the power is on. With step 3, two calls go
    // through and the third is itself refused.
    if (!m_cut && m_fault == Fault::PowerCut && ++m_calls == m_step)
        m_fired = m_cut = true;
    return !m_cut || refuse(EIO);
}

int FaultInjector::open(const std::string& path, int flags, mode_t mode)
{
    // Opening changes nothing on the disk unless it creates or empties a file.
    if ((flags & (O_CREAT | O_TRUNC)) != 0 && !changing())
        return -1;
    return PackFileIO::open(path, flags, mode);
}

// How much of a write at offset still fits on a full disk: only what overwrites bytes that are
// already there.
static size_t roomOnFullDisk(int fd, size_t size, uint64_t offset)
{
    struct stat status {};
    // The offset test also keeps the subtraction below from wrapping. In a file of 100 bytes, 30
    // bytes at offset 90 have room for 10, and at offset 100 for none.
    if (fstat(fd, &status) != 0 || offset >= uint64_t(status.st_size))
        return 0;
    return size_t(std::min<uint64_t>(size, uint64_t(status.st_size) - offset));
}

ssize_t FaultInjector::pwrite(int fd, const void* data, size_t size, uint64_t offset)
{
    if (m_cut)
        return refuse(EIO), -1;
    const uint64_t nth = ++m_writes;
    // Shares m_calls with changing(), so writes and other changing calls form one sequence of
    // steps.
    const bool nthCall = m_fault == Fault::PowerCut && ++m_calls == m_step;
    size_t allowed = size;
    switch (m_fault) {
    case Fault::FailedWrite:
        if (nth == m_step) {
            m_fired = true;
            return refuse(EIO), -1;
        }
        break;
    case Fault::ShortWrite:
        // Half of a single byte would be nothing, so such a write passes whole and the fault does
        // not fire.
        if (nth == m_step && size > 1) {
            m_fired = true;
            allowed = size / 2;
        }
        break;
    case Fault::DiskFull:
        if (nth == m_step)
            m_fired = m_full = true;
        if (m_full)
            allowed = roomOnFullDisk(fd, size, offset);
        if (allowed == 0)
            return refuse(ENOSPC), -1;
        break;
    case Fault::PowerCut:
        if (nthCall) {
            m_fired = m_cut = true;
            allowed = size / 2;
        }
        break;
    case Fault::CutAfterBytes:
        // While the power is on m_bytes stays below m_step, so the difference cannot wrap. With
        // step 100 and 90 bytes written, a write of 30 gets 10 through.
        if (m_bytes + size >= m_step) {
            m_fired = m_cut = true;
            allowed = size_t(m_step - m_bytes);
        }
        break;
    default: break;
    }
    // A cut in a one-byte write allows 0 bytes, and the real call is then skipped.
    const ssize_t written = allowed > 0 ? PackFileIO::pwrite(fd, data, allowed, offset) : 0;
    if (written > 0)
        m_bytes += uint64_t(written);
    // The power went while this write was under way: the caller never hears that it got through.
    if (m_cut)
        return refuse(EIO), -1;
    return written;
}

bool FaultInjector::sync(int)
{
    if (!changing())
        return false;
    // Syncs are counted only for this fault, after changing() has let the call pass.
    if (m_fault == Fault::FailedSync && ++m_syncs == m_step) {
        m_fired = true;
        return refuse(EIO);
    }
    // No real sync: the page cache is the disk of these tests, which keeps them fast.
    return true;
}

bool FaultInjector::truncate(int fd, uint64_t length)
{
    if (!changing())
        return false;
    return PackFileIO::truncate(fd, length);
}

bool FaultInjector::rename(const std::string& from, const std::string& to)
{
    if (!changing())
        return false;
    // Refused before the real call, so both names stay as they were.
    if (m_fault == Fault::FailedRename && ++m_renames == m_step) {
        m_fired = true;
        return refuse(EIO);
    }
    return PackFileIO::rename(from, to);
}

bool FaultInjector::remove(const std::string& path)
{
    if (!changing())
        return false;
    return PackFileIO::remove(path);
}

} // namespace packfault

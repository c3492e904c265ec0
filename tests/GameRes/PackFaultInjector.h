#pragma once
// A file layer for the pack tests that stands in for the real calls and breaks one step of a
// change: a write that fails, a write that comes up short, a disk that fills up, a sync or a
// rename that fails, or a power cut that stops every write from some point on. The page cache
// stands in for the disk: what the layer let through is what the next start finds.

#include "GameRes/PackFileIO.h"

#include <cstdint>
#include <string>

namespace packfault {

enum class Fault {
    None,          // counts the steps, breaks nothing
    FailedWrite,   // the Nth write writes nothing and fails; later ones go through
    ShortWrite,    // the Nth write writes half its bytes and says so; later ones go through
    DiskFull,      // from the Nth write on, nothing that would grow a file fits
    FailedSync,    // the Nth sync fails
    FailedRename,  // the Nth rename fails
    PowerCut,      // at the Nth changing call (a write halfway through) everything stops
    CutAfterBytes, // once N bytes are written everything stops
};
const char* faultName(Fault fault);

class FaultInjector : public assets::PackFileIO {
public:
    // Puts itself in place of the real calls for its lifetime; step counts from 1.
    FaultInjector(Fault fault, uint64_t step);
    ~FaultInjector() override;
    FaultInjector(const FaultInjector&) = delete;
    FaultInjector& operator=(const FaultInjector&) = delete;

    // Whether the fault happened: when it did not, the change ran to its end unbroken.
    bool fired() const { return m_fired; }
    // Whether the power is off (nothing more reaches the disk).
    bool cut() const { return m_cut; }
    uint64_t bytesWritten() const { return m_bytes; }

    int open(const std::string& path, int flags, mode_t mode) override;
    ssize_t pwrite(int fd, const void* data, size_t size, uint64_t offset) override;
    bool sync(int fd) override;
    bool truncate(int fd, uint64_t length) override;
    bool rename(const std::string& from, const std::string& to) override;
    bool remove(const std::string& path) override;

private:
    // Counts a call that changes the disk; false when it must not happen (power off).
    bool changing();
    bool refuse(int error);

    Fault m_fault;
    uint64_t m_step;
    uint64_t m_calls = 0;
    uint64_t m_writes = 0;
    uint64_t m_syncs = 0;
    uint64_t m_renames = 0;
    uint64_t m_bytes = 0;
    bool m_fired = false;
    bool m_cut = false;
    bool m_full = false;
};

} // namespace packfault

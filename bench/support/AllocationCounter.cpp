/*
 * Replaces global new and delete to count heap allocations and, on request, to tell which call
 * stacks make them. Each allocation through these operators adds to a running total; while
 * recording is on, it also takes a backtrace and adds a hit to the matching entry of a fixed
 * table. Start recording, run the work, stop, then ask for the top sites: building the report
 * allocates and would otherwise add its own stacks.
 */
#include "bench/support/AllocationCounter.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int kFrames = 12;
// Frames of the counter itself (allocate, operator new) left off every stack.
constexpr int kOwnFrames = 2;
constexpr size_t kMaxSites = 1024;

struct Site {
    std::array<void*, kFrames> frames{};
    int depth = 0;
    uint64_t hits = 0;
};

std::atomic<uint64_t> g_allocations{0};
std::atomic<bool> g_recording{false};
// Fixed storage, so recording itself never allocates through the operator it watches.
std::array<Site, kMaxSites> g_sites;
size_t g_siteCount = 0;
// The loader threads allocate too: one thread at a time counts into the table.
std::atomic_flag g_sitesBusy;
thread_local bool t_inRecorder = false;

// Adds one hit to the stack's site; a stack beyond the table's room goes uncounted.
void countSite(const Site& probe)
{
    Site* end = g_sites.data() + g_siteCount;
    Site* site = std::find_if(g_sites.data(), end,
                              [&](const Site& s) { return s.depth == probe.depth && s.frames == probe.frames; });
    // When nothing matched, site is the first free slot: it takes the probe with 0 hits, and the
    // increment below makes it 1.
    if (site == end) {
        if (g_siteCount == kMaxSites)
            return;
        *site = probe;
        ++g_siteCount;
    }
    ++site->hits;
}

void record()
{
    // An allocation made while recording would come back here and could wait forever for the flag
    // its own thread holds. It still counts in the total.
    if (t_inRecorder)
        return;
    t_inRecorder = true;
    std::array<void*, kFrames + kOwnFrames> stack{};
    // A full stack of 14 leaves 12; with 2 or fewer there is nothing to record.
    const int depth = backtrace(stack.data(), int(stack.size())) - kOwnFrames;
    if (depth > 0) {
        Site probe;
        probe.depth = depth;
        std::copy_n(stack.begin() + kOwnFrames, depth, probe.frames.begin());
        while (g_sitesBusy.test_and_set(std::memory_order_acquire)) {
        }
        countSite(probe);
        g_sitesBusy.clear(std::memory_order_release);
    }
    t_inRecorder = false;
}

void* allocate(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_recording.load(std::memory_order_relaxed))
        record();
    // malloc(0) may return null, which would be taken for a failure, so size 0 asks for one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// "binary(mangled+0x12) [0x...]" to "demangled+0x12".
std::string frameName(const char* symbol)
{
    const char* open = std::strchr(symbol, '(');
    const char* plus = open ? std::strchr(open, '+') : nullptr;
    // Without a symbol name, as in "binary(+0x12)", the text is returned unchanged.
    if (!open || !plus || plus == open + 1)
        return symbol;
    const std::string mangled(open + 1, plus);
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    std::free(plain);
    const char* close = std::strchr(plus, ')');
    return name + std::string(plus, close ? close : plus + std::strlen(plus));
}

} // namespace

namespace alloccount {

// The total is never reset here, so take the difference of two readings.
uint64_t allocations() { return g_allocations.load(std::memory_order_relaxed); }

void startRecordingSites()
{
    // The first backtrace loads the unwinder, which allocates: do it before recording starts.
    std::array<void*, 2> warm{};
    backtrace(warm.data(), int(warm.size()));
    // This is enough to empty the table, since a reused slot is overwritten whole.
    g_siteCount = 0;
    g_recording = true;
}

void stopRecordingSites() { g_recording = false; }

std::string topSites(int count)
{
    std::vector<Site> sites(g_sites.begin(), g_sites.begin() + std::ptrdiff_t(g_siteCount));
    std::sort(sites.begin(), sites.end(), [](const Site& a, const Site& b) { return a.hits > b.hits; });
    std::string text;
    for (int i = 0; i < count && size_t(i) < sites.size(); ++i) {
        const Site& site = sites[size_t(i)];
        text += std::to_string(site.hits) + " allocations at\n";
        // One malloc'ed block holds the array and its strings, so a single free releases both; on
        // failure it is null and only the hit line is printed.
        char** symbols = backtrace_symbols(site.frames.data(), site.depth);
        for (int f = 0; f < site.depth && symbols; ++f)
            text += "    " + frameName(symbols[f]) + "\n";
        std::free(symbols);
    }
    return text;
}

} // namespace alloccount

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

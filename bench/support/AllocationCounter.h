#pragma once
// Counts the heap allocations of the whole program (the global operator new is replaced in this
// benchmark), so per-frame paths can show that they allocate nothing in the steady state. While
// site recording is on, every allocation's call stack is kept too, so a benchmark can say where
// the remaining allocations come from.

#include <cstdint>
#include <string>

namespace alloccount {

uint64_t allocations();

// Starts keeping the call stacks of the allocations from now on (earlier ones are dropped).
void startRecordingSites();
void stopRecordingSites();
// The `count` most frequent allocation stacks since recording started, most frequent first, each
// as its number of allocations and its frames (demangled where the binary exports the names).
std::string topSites(int count);

} // namespace alloccount

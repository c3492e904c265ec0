#pragma once
// Counts the heap allocations of the whole program (the global operator new is replaced in this
// benchmark), so per-frame paths can show that they allocate nothing in the steady state.

#include <cstdint>

namespace alloccount {

uint64_t allocations();

} // namespace alloccount

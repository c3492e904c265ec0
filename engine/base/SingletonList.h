#pragma once
// An ordered list of process-wide singletons: each entry states once where its singleton starts
// and ends relative to the others. A list is written in shut-down order (first entry ends first);
// start-up runs it from the last entry up, so whatever ends later has started earlier.
//
// A new singleton takes its place by adding one entry at the right line of the list that owns
// it (the engine's in engine/director/EngineSingletons.cpp, the application's beside its
// Destory). Entries without a start-up function are made on first use.

#include <span>

namespace engine {

struct SingletonEntry {
    const char* name;
    void (*startUp)();  // may be null
    void (*shutDown)();
};

// From the last entry to the first, every start-up function.
void startUpSingletons(std::span<const SingletonEntry> list);
// From the first entry to the last, every shut-down function.
void shutDownSingletons(std::span<const SingletonEntry> list);

} // namespace engine

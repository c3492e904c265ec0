#include "engine/base/SingletonList.h"

namespace engine {

// Reverse iterators rather than a reversed view: the clang of the fuzz builds cannot instantiate
// the standard library's range adaptors.
void startUpSingletons(std::span<const SingletonEntry> list)
{
    for (auto entry = list.rbegin(); entry != list.rend(); ++entry)
        if (entry->startUp)
            entry->startUp();
}

void shutDownSingletons(std::span<const SingletonEntry> list)
{
    for (const SingletonEntry& entry : list)
        if (entry.shutDown)
            entry.shutDown();
}

} // namespace engine

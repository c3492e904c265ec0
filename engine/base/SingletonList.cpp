#include "engine/base/SingletonList.h"

#include <ranges>

namespace engine {

void startUpSingletons(std::span<const SingletonEntry> list)
{
    for (const SingletonEntry& entry : std::views::reverse(list))
        if (entry.startUp)
            entry.startUp();
}

void shutDownSingletons(std::span<const SingletonEntry> list)
{
    for (const SingletonEntry& entry : list)
        if (entry.shutDown)
            entry.shutDown();
}

} // namespace engine

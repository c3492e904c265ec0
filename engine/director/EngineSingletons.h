#pragma once
// The engine's own singletons in one ordered list (see SingletonList.h).

#include "engine/base/SingletonList.h"

#include <span>

namespace engine {

std::span<const SingletonEntry> engineSingletons();
// Ends them all in order, after everything the application made is gone.
void shutDownEngine();

} // namespace engine

#pragma once
// Reads XML property lists (dict, array, string, integer, real, true, false, date, data) into Values.

#include "engine/resources/Value.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// Parses a whole property list document; the root is its top dictionary or array. On malformed
// input returns false with a short reason in `error` and leaves `root` null. Never reads past
// `length`. Dates and data blocks are kept as their text.
bool parsePropertyList(const uint8_t* data, size_t length, Value& root, std::string& error);

} // namespace engine

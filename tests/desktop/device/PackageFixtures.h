#pragma once
// Application packages for the device tests: a zip archive built with libzip from name/bytes pairs.

#include <string>
#include <utility>
#include <vector>

namespace packagefixtures {

using Entries = std::vector<std::pair<std::string, std::string>>; // entry name, bytes ("" + '/' = folder)

// Writes the archive (entries stored deflated, in the given order); false when libzip fails.
bool writeZip(const std::string& path, const Entries& entries);

} // namespace packagefixtures

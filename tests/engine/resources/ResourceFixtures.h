#pragma once
// Small generated inputs for the resource tests: zip packages, encoded pictures, sprite sheets.

#include "engine/resources/FileUtils.h"

#include <map>
#include <string>
#include <vector>

namespace resfixtures {

// Writes a zip archive holding the given entries (name -> bytes); false when libzip fails.
bool writeZip(const std::string& path, const std::map<std::string, std::string>& entries);

std::string asString(const engine::Data& data);

// Resets every resource singleton so a test starts and ends clean.
void resetResourceSingletons();

} // namespace resfixtures

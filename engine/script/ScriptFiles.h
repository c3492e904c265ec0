#pragma once
// Where the script engine gets script files from: one function, so every script (run or required)
// is found and read the same way.

#include <optional>
#include <string>

namespace engine {

struct ScriptFile {
    std::string fullPath;
    std::string bytes;
};

// Resolves `name` to a full path and reads the whole file; nothing when it cannot be found or read.
std::optional<ScriptFile> readScriptFile(const std::string& name);

} // namespace engine

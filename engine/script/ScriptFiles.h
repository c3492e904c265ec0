#pragma once
// Where the script engine gets script files from: one function, so every script (run or required)
// is found and read the same way.

#include <string>

namespace engine {

struct ScriptFile {
    // Unreadable: the file is there (a loose file, or indexed in the packs) but its bytes cannot
    // be read, which is an error of its own, never an empty script.
    enum class Status { Read, Missing, Unreadable };
    Status status = Status::Missing;
    std::string fullPath;
    std::string bytes;

    explicit operator bool() const { return status == Status::Read; }
};

// Resolves `name` to a full path and reads the whole file.
ScriptFile readScriptFile(const std::string& name);

} // namespace engine

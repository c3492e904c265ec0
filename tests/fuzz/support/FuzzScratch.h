#pragma once
// For targets whose parser reads files: one scratch folder per fuzzing process, removed at exit,
// and the quiet log every target runs with.

#include "engine/base/Log.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fuzzsupport {

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string name = (std::filesystem::temp_directory_path() / "gc-fuzz-XXXXXX").string();
        if (mkdtemp(name.data()))
            _path = name;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!_path.empty())
            std::filesystem::remove_all(_path, ignored);
    }
    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

inline const std::filesystem::path& scratchFolder()
{
    static const ScratchFolder folder;
    return folder.path();
}

// Writes the input as the named file of the scratch folder and returns its full path.
inline std::string writeScratch(const std::string& name, const uint8_t* data, size_t size)
{
    const std::filesystem::path path = scratchFolder() / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path.string();
}

inline void quietLog()
{
    static const bool quiet = (engine::setLogSink([](std::string_view) {}), true);
    (void)quiet;
}

} // namespace fuzzsupport

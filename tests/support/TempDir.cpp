/*
 * Creates a uniquely named folder for a test and deletes it on destruction, with helpers to write
 * files into it and read files whole.
 */
#include "support/TempDir.h"

#include <fstream>
#include <random>
#include <sstream>

namespace testsupport {

TempDir::TempDir()
{
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        _path = base / ("gc-test-" + std::to_string(rd()) + std::to_string(rd()));
        // False means the name was already taken, so another one is drawn; the folder is thus new
        // to this object.
        if (std::filesystem::create_directory(_path))
            break;
    }
}

TempDir::~TempDir()
{
    // The overload with an error code does not report a failed removal by throwing, which would be
    // fatal in a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
}

std::string TempDir::write(const std::string& relative, const std::string& bytes) const
{
    const auto full = _path / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return full.string();
}

std::string readWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened gives an empty string.
    out << in.rdbuf();
    return out.str();
}

std::filesystem::path fixturesDir()
{
#ifdef GC_FIXTURES_DIR
    return GC_FIXTURES_DIR;
#else
    return {};
#endif
}

} // namespace testsupport

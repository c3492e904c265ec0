#pragma once
// A fresh folder for one test, removed with everything in it when the test ends.

#include <filesystem>
#include <string>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return _path; }
    // The folder with a trailing slash, as the engine's folder settings expect.
    std::string str() const { return _path.string() + "/"; }
    std::filesystem::path file(const std::string& relative) const { return _path / relative; }
    // Writes (creating parent folders) and returns the full path.
    std::string write(const std::string& relative, const std::string& bytes) const;

private:
    std::filesystem::path _path;
};

std::string readWholeFile(const std::filesystem::path& path);
// The third-party files copied into the project (tests/fixtures, with their origin and licence).
std::filesystem::path fixturesDir();

} // namespace testsupport

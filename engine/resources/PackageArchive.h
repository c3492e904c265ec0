#pragma once
// The application package as a zip archive: its entry names indexed once, entries read whole.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct zip;

namespace engine {

class PackageArchive {
public:
    // Null (with one log line) when the file is not a readable zip archive.
    static std::shared_ptr<PackageArchive> open(const std::string& path);
    ~PackageArchive();
    PackageArchive(const PackageArchive&) = delete;
    PackageArchive& operator=(const PackageArchive&) = delete;

    bool hasFile(const std::string& name) const { return _files.count(name) > 0; }
    // Every file entry's name, in no particular order.
    std::vector<std::string> fileNames() const;
    // A folder exists when an entry lies below it ("" is the archive's root).
    bool hasDirectory(const std::string& name) const;
    // Thread-safe: the archive handle is used by one reader at a time.
    std::optional<std::vector<uint8_t>> read(const std::string& name) const;

private:
    PackageArchive(std::string path, zip* archive, uint64_t archiveSize);
    void indexEntries();

    std::string _path;
    zip* _archive;
    uint64_t _archiveSize;
    mutable std::mutex _mutex;
    std::unordered_map<std::string, uint64_t> _files;
    std::unordered_set<std::string> _directories;
};

} // namespace engine

#include "engine/resources/PackageArchive.h"

#include "engine/base/Log.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <new>

namespace engine {

namespace {

// Entries larger than this are refused rather than allocated: nothing in a game package is near it.
constexpr uint64_t kMaxEntrySize = uint64_t(1) << 31;
// Deflate expands at most about 1032 times; no entry can hold more than that of its stored bytes.
constexpr uint64_t kMaxExpansion = 1032;
constexpr size_t kReadPiece = 64 * 1024;

// What an entry can really hold: its declared sizes are only claims of the archive, so memory is
// reserved up to what its stored bytes (no more than the archive itself) can expand to, and
// grows only as data really arrives.
uint64_t plausibleSize(const zip_stat_t& stat, uint64_t archiveSize)
{
    if (!(stat.valid & ZIP_STAT_COMP_SIZE))
        return 0;
    const uint64_t stored = std::min<uint64_t>(stat.comp_size, archiveSize);
    return std::min(kMaxEntrySize, stored * kMaxExpansion);
}

// Reads exactly `expected` bytes in pieces; false when the entry ends early, runs long or fails.
bool readEntry(zip_file_t* file, uint64_t expected, uint64_t plausible, std::vector<uint8_t>& bytes)
{
    bytes.reserve(size_t(std::min(expected, plausible)));
    uint8_t piece[kReadPiece];
    for (;;) {
        const zip_int64_t got = zip_fread(file, piece, sizeof piece);
        if (got < 0)
            return false;
        if (got == 0)
            return bytes.size() == expected;
        if (bytes.size() + uint64_t(got) > expected)
            return false;
        bytes.insert(bytes.end(), piece, piece + got);
    }
}

std::string withoutTrailingSlash(std::string name)
{
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    return name;
}

} // namespace

std::shared_ptr<PackageArchive> PackageArchive::open(const std::string& path)
{
    int error = 0;
    zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) {
        zip_error_t description;
        zip_error_init_with_code(&description, error);
        log("<FileUtils> cannot open package archive %s: %s", path.c_str(), zip_error_strerror(&description));
        zip_error_fini(&description);
        return nullptr;
    }
    std::error_code sizeError;
    const uint64_t archiveSize = std::filesystem::file_size(path, sizeError);
    std::shared_ptr<PackageArchive> package(new PackageArchive(path, archive, sizeError ? 0 : archiveSize));
    package->indexEntries();
    return package;
}

PackageArchive::PackageArchive(std::string path, zip* archive, uint64_t archiveSize)
    : _path(std::move(path)), _archive(archive), _archiveSize(archiveSize)
{
}

PackageArchive::~PackageArchive() { zip_discard(_archive); }

void PackageArchive::indexEntries()
{
    _directories.insert("");
    const zip_int64_t count = zip_get_num_entries(_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(_archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw)
            continue;
        std::string name = raw;
        const bool isFolder = !name.empty() && name.back() == '/';
        name = withoutTrailingSlash(name);
        if (isFolder)
            _directories.insert(name);
        else
            _files.emplace(name, zip_uint64_t(i));
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            _directories.insert(name.substr(0, slash));
    }
}

std::vector<std::string> PackageArchive::fileNames() const
{
    std::vector<std::string> names;
    names.reserve(_files.size());
    for (const auto& entry : _files)
        names.push_back(entry.first);
    return names;
}

bool PackageArchive::hasDirectory(const std::string& name) const
{
    return _directories.count(withoutTrailingSlash(name)) > 0;
}

std::optional<std::vector<uint8_t>> PackageArchive::read(const std::string& name) const
{
    const auto entry = _files.find(name);
    if (entry == _files.end())
        return std::nullopt;
    std::lock_guard lock(_mutex);
    zip_stat_t stat;
    if (zip_stat_index(_archive, entry->second, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        stat.size > kMaxEntrySize) {
        log("<FileUtils> cannot read %s from package %s", name.c_str(), _path.c_str());
        return std::nullopt;
    }
    zip_file_t* file = zip_fopen_index(_archive, entry->second, 0);
    if (!file) {
        log("<FileUtils> cannot open %s in package %s: %s", name.c_str(), _path.c_str(), zip_strerror(_archive));
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    bool complete = false;
    try {
        complete = readEntry(file, stat.size, plausibleSize(stat, _archiveSize), bytes);
    } catch (const std::bad_alloc&) {
        zip_fclose(file);
        log("<FileUtils> not enough memory to read %s from package %s", name.c_str(), _path.c_str());
        return std::nullopt;
    }
    zip_fclose(file);
    if (!complete) {
        log("<FileUtils> short read of %s in package %s", name.c_str(), _path.c_str());
        return std::nullopt;
    }
    return bytes;
}

} // namespace engine

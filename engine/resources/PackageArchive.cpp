#include "engine/resources/PackageArchive.h"

#include "engine/base/Log.h"

#include <zip.h>

namespace engine {

namespace {

// Entries larger than this are refused rather than allocated: nothing in a game package is near it.
constexpr uint64_t kMaxEntrySize = uint64_t(1) << 31;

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
    std::shared_ptr<PackageArchive> package(new PackageArchive(path, archive));
    package->indexEntries();
    return package;
}

PackageArchive::PackageArchive(std::string path, zip* archive) : _path(std::move(path)), _archive(archive) {}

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
    std::vector<uint8_t> bytes(stat.size);
    const zip_int64_t got = bytes.empty() ? 0 : zip_fread(file, bytes.data(), bytes.size());
    zip_fclose(file);
    if (got < 0 || uint64_t(got) != bytes.size()) {
        log("<FileUtils> short read of %s in package %s", name.c_str(), _path.c_str());
        return std::nullopt;
    }
    return bytes;
}

} // namespace engine

/*
 * Finds, reads and writes files by name across search paths, a package (folder or archive) and
 * optional pack hooks. A lookup yields one of three forms, and the readers branch on them: a key
 * starting with '#' belongs to the packs, an absolute path is a disk file, and any other path is
 * an entry of the archive. Reads go through readWhole, which falls back from the packs to the
 * search paths. Writes skip the search and go to an absolute path or below the writable folder.
 * One mutex guards the settings and the path cache; file reads and hooks run after it is released.
 */
#include "engine/resources/FileUtils.h"

#include "engine/base/Log.h"
#include "engine/resources/PackageArchive.h"
#include "engine/resources/PropertyList.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace engine {

namespace {

FileUtils* g_instance = nullptr;
std::mutex g_instanceMutex;
// Atomic because writes take no lock, so several threads can draw a number at once.
std::atomic<unsigned> g_partialCounter{0};

// Folders are joined to names by plain concatenation, so "res" must become "res/". An empty path
// stays empty; a slash would turn it into the root of the disk.
std::string asFolder(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    return path;
}

bool contains(const std::string& text, const char* fragment) { return text.find(fragment) != std::string::npos; }

// Backslashes become '/' and runs of slashes one '/', as asset paths are written both ways.
std::string normalisedName(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        // Converted before the test for repeats, so a mixed run of both kinds of slash also
        // shrinks to one.
        if (c == '\\')
            c = '/';
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out.push_back(c);
    }
    return out;
}

bool isRegularFile(const std::string& path)
{
    // The overload with an error code doesn't throw; a path that can't be examined simply counts
    // as no file.
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

bool isFolder(const std::string& path)
{
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

// An empty file gives empty data, whereas nullopt means there is no readable file. The check for a
// regular file comes first because fopen can succeed on a folder.
std::optional<Data> readDiskFile(const std::string& path)
{
    if (!isRegularFile(path))
        return std::nullopt;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    Data bytes;
    uint8_t chunk[64 * 1024];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // Fread returns 0 both at the end and on an error, so the flag decides, and it must be read
    // before fclose ends the stream.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        log("<FileUtils> read error: %s", path.c_str());
        return std::nullopt;
    }
    return bytes;
}

// Writes a partial file beside the target and renames it over the target once complete, so a
// failed write leaves the old file as it was and a reader doesn't meet half a file.
bool writeDiskFile(const std::string& path, const uint8_t* data, size_t length)
{
    // A name of its own per write, so two writers of one file never share the partial file.
    const std::string partial = path + ".part" + std::to_string(getpid()) + "-" + std::to_string(++g_partialCounter);
    FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) {
        log("<FileUtils> cannot write %s", path.c_str());
        return false;
    }
    bool ok = length == 0 || std::fwrite(data, 1, length, file) == length;
    // Buffered bytes may fail to reach the disk only here or in fclose. Both calls stand left of
    // the && so that they run even after an earlier failure; otherwise the stream would stay open.
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok)
        ok = std::rename(partial.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(partial.c_str());
        log("<FileUtils> cannot write %s", path.c_str());
    }
    return ok;
}

} // namespace

FileUtils& FileUtils::getInstance()
{
    // The lock covers only the creation. The reference is used after it is released, so
    // destroyInstance must wait until no thread uses the object.
    std::lock_guard lock(g_instanceMutex);
    if (!g_instance)
        g_instance = new FileUtils();
    return *g_instance;
}

void FileUtils::destroyInstance()
{
    std::lock_guard lock(g_instanceMutex);
    delete g_instance;
    g_instance = nullptr;
}

FileUtils::FileUtils() = default;
FileUtils::~FileUtils() = default;

void FileUtils::setSearchPaths(const std::vector<std::string>& paths)
{
    std::lock_guard lock(_mutex);
    _searchPaths.clear();
    for (const auto& path : paths)
        _searchPaths.push_back(asFolder(path));
    // Cached results came from the old list of folders; kept, they would hide files that the new
    // order finds first.
    _fullPathCache.clear();
}

void FileUtils::addSearchPath(const std::string& path, bool front)
{
    std::lock_guard lock(_mutex);
    const std::string folder = asFolder(path);
    // Earlier folders win, so a folder put in front overrides files of the same name in the
    // others.
    if (front)
        _searchPaths.insert(_searchPaths.begin(), folder);
    else
        _searchPaths.push_back(folder);
    _fullPathCache.clear();
}

std::vector<std::string> FileUtils::getSearchPaths() const
{
    std::lock_guard lock(_mutex);
    return _searchPaths;
}

bool FileUtils::setPackagePath(const std::string& path)
{
    // The package is opened before the lock is taken, so lookups on other threads don't wait for
    // the disk. At most one of archive and folder gets set.
    std::shared_ptr<PackageArchive> archive;
    std::string folder;
    if (isFolder(path))
        folder = asFolder(path);
    else if (isRegularFile(path))
        archive = PackageArchive::open(path);
    const bool ok = !folder.empty() || archive;
    if (!ok && !isRegularFile(path))
        log("<FileUtils> package not found: %s", path.c_str());
    std::lock_guard lock(_mutex);
    // A failed call also drops the previous package: path, folder and archive all end up empty.
    _packagePath = ok ? path : std::string();
    _packageFolder = folder;
    _archive = archive;
    _fullPathCache.clear();
    return ok;
}

std::string FileUtils::getPackagePath() const
{
    std::lock_guard lock(_mutex);
    return _packagePath;
}

bool FileUtils::isPackageArchive() const
{
    std::lock_guard lock(_mutex);
    return _archive != nullptr;
}

void FileUtils::setWritablePath(const std::string& path)
{
    std::lock_guard lock(_mutex);
    _writablePath = asFolder(path);
}

std::string FileUtils::getWritablePath() const
{
    std::lock_guard lock(_mutex);
    return _writablePath;
}

void FileUtils::setPackHooks(PackHooks hooks)
{
    std::lock_guard lock(_mutex);
    _hooks = std::move(hooks);
}

std::string FileUtils::fullPathForFilename(const std::string& name) const
{
    if (name.empty())
        return {};
    // These names bypass the hook and keep their slashes as written.
    if (contains(name, "cc_") || contains(name, "__firePngData"))
        return searchWithoutPacks(name);
    const std::string normalised = normalisedName(name);
    std::function<std::string(const std::string&)> hook;
    {
        std::lock_guard lock(_mutex);
        // Copied so that it can run without the lock; a slow hook then blocks nobody, and
        // replacing the hooks meanwhile doesn't disturb this call.
        hook = _hooks.fullPath;
    }
    if (hook) {
        std::string key = hook(normalised);
        // An answer without the leading '#' counts as no answer, and the normal search follows.
        if (!key.empty() && key[0] == '#')
            return key;
    }
    return searchWithoutPacks(normalised);
}

std::string FileUtils::searchWithoutPacks(const std::string& name) const
{
    // A pack key the packs did not answer names the file by its path below the asset folders.
    const std::string relative = !name.empty() && name[0] == '#' ? name.substr(1) : name;
    // An absolute path comes back unchecked; whether the file exists shows only in existsResolved
    // or on reading.
    if (relative.empty() || isAbsolutePath(relative))
        return relative;
    {
        std::lock_guard lock(_mutex);
        const auto cached = _fullPathCache.find(relative);
        if (cached != _fullPathCache.end())
            return cached->second;
    }
    std::string found = findInSearchPaths(relative);
    // Only hits are cached. A miss is searched again next time, so a file that appears later is
    // found.
    if (!found.empty()) {
        std::lock_guard lock(_mutex);
        _fullPathCache.emplace(relative, found);
    }
    return found;
}

// Copies folders and package under one lock, so a search works with settings that belong together
// and needs no lock while it probes the disk.
FileUtils::SearchPlaces FileUtils::searchPlaces() const
{
    std::lock_guard lock(_mutex);
    SearchPlaces places{_searchPaths, _packageFolder, _archive};
    // The package root comes last, after every search path.
    places.folders.emplace_back();
    return places;
}

// Tries the folders in order. For "ui/a.png" and the search path "res/", a package folder
// "/data/pkg/" gives "/data/pkg/res/ui/a.png", while an archive gives the entry "res/ui/a.png". An
// absolute search path is looked up on disk and ignores the package.
std::string FileUtils::findInSearchPaths(const std::string& name) const
{
    const auto [searchPaths, packageFolder, archive] = searchPlaces();
    for (const auto& folder : searchPaths) {
        const std::string candidate = folder + name;
        if (isAbsolutePath(candidate)) {
            if (isRegularFile(candidate))
                return candidate;
        } else if (!packageFolder.empty()) {
            if (isRegularFile(packageFolder + candidate))
                return packageFolder + candidate;
        } else if (archive && archive->hasFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

// A cached path is returned without another look at the disk, so call this after files were added
// to an earlier folder or removed.
void FileUtils::purgeCachedEntries()
{
    std::lock_guard lock(_mutex);
    _fullPathCache.clear();
}

bool FileUtils::existsResolved(const std::string& fullPath) const
{
    if (fullPath.empty())
        return false;
    // Only the pack hook produces such a key in a lookup, so its answer already counts as proof
    // that the file exists.
    if (fullPath[0] == '#')
        return true;
    if (isAbsolutePath(fullPath))
        return isRegularFile(fullPath);
    std::lock_guard lock(_mutex);
    return _archive && _archive->hasFile(fullPath);
}

bool FileUtils::isFileExist(const std::string& path) const { return existsResolved(fullPathForFilename(path)); }

// Follows the same folder order as the file search, but asks no pack hook and caches nothing.
bool FileUtils::isDirectoryExist(const std::string& path) const
{
    if (path.empty())
        return false;
    if (isAbsolutePath(path))
        return isFolder(path);
    const auto [searchPaths, packageFolder, archive] = searchPlaces();
    const std::string name = normalisedName(path);
    for (const auto& folder : searchPaths) {
        const std::string candidate = folder + name;
        if (isAbsolutePath(candidate) ? isFolder(candidate)
                                      : (!packageFolder.empty() ? isFolder(packageFolder + candidate)
                                                                : archive && archive->hasDirectory(candidate)))
            return true;
    }
    return false;
}

std::optional<Data> FileUtils::readFromPacks(const std::string& key, bool text) const
{
    std::function<std::optional<Data>(const std::string&, bool)> hook;
    {
        std::lock_guard lock(_mutex);
        hook = _hooks.data;
    }
    // No hook and a hook that declines look the same to readWhole, which then searches the
    // folders.
    return hook ? hook(key, text) : std::nullopt;
}

std::optional<Data> FileUtils::readResolved(const std::string& fullPath) const
{
    if (fullPath.empty())
        return std::nullopt;
    if (isAbsolutePath(fullPath))
        return readDiskFile(fullPath);
    std::shared_ptr<PackageArchive> archive;
    {
        std::lock_guard lock(_mutex);
        // The shared pointer keeps this archive alive through the read even if setPackagePath
        // replaces it meanwhile.
        archive = _archive;
    }
    return archive ? archive->read(fullPath) : std::nullopt;
}

std::optional<Data> FileUtils::readWhole(const std::string& path, bool text) const
{
    if (path.empty())
        return std::nullopt;
    // Keys and absolute paths are already resolved; looking them up again would pass them to the
    // hook as plain names.
    std::string full = path[0] == '#' || isAbsolutePath(path) ? path : fullPathForFilename(path);
    if (!full.empty() && full[0] == '#') {
        if (auto packed = readFromPacks(full, text))
            return packed;
        // If the packs don't deliver "#ui/a.png", the search goes on for "ui/a.png" in the folders
        // and the package.
        full = searchWithoutPacks(full);
    }
    return readResolved(full);
}

// A failed read and an empty file both give empty data; ask isFileExist where the difference
// matters.
Data FileUtils::getDataFromFile(const std::string& path) const { return readWhole(path, false).value_or(Data()); }

std::string FileUtils::getStringFromFile(const std::string& path) const
{
    const auto bytes = readWhole(path, true);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// An empty result means there is nowhere to write: the path was empty, or it was relative with no
// writable folder set. Callers must test for it.
std::string FileUtils::writablePathFor(const std::string& path) const
{
    if (path.empty() || isAbsolutePath(path))
        return path;
    std::lock_guard lock(_mutex);
    return _writablePath.empty() ? std::string() : _writablePath + path;
}

bool FileUtils::writeDataToFile(const Data& data, const std::string& path) const
{
    const std::string target = writablePathFor(path);
    if (target.empty()) {
        log("<FileUtils> no writable folder for %s", path.c_str());
        return false;
    }
    // Parent folders aren't created here, so a new subfolder needs createDirectory first.
    return writeDiskFile(target, data.data(), data.size());
}

bool FileUtils::writeStringToFile(const std::string& text, const std::string& path) const
{
    const std::string target = writablePathFor(path);
    if (target.empty()) {
        log("<FileUtils> no writable folder for %s", path.c_str());
        return false;
    }
    return writeDiskFile(target, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool FileUtils::createDirectory(const std::string& path) const
{
    const std::string target = writablePathFor(path);
    if (target.empty())
        return false;
    std::error_code error;
    fs::create_directories(target, error);
    // Judged by the folder itself, because create_directories also returns false when the folder
    // was there already.
    if (!isFolder(target)) {
        log("<FileUtils> cannot create folder %s: %s", target.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

bool FileUtils::removeFile(const std::string& path) const
{
    const std::string target = writablePathFor(path);
    // Folders are refused here, since fs::remove would also delete an empty one.
    if (target.empty() || !isRegularFile(target))
        return false;
    std::error_code error;
    return fs::remove(target, error);
}

// Logs the reason itself for both kinds of failure, so callers just return an empty container on
// nullopt.
std::optional<Value> FileUtils::readPropertyList(const std::string& path) const
{
    const auto bytes = readWhole(path, true);
    if (!bytes) {
        log("<FileUtils> cannot read property list %s", path.c_str());
        return std::nullopt;
    }
    Value root;
    std::string error;
    if (!parsePropertyList(bytes->data(), bytes->size(), root, error)) {
        log("<FileUtils> bad property list %s: %s", path.c_str(), error.c_str());
        return std::nullopt;
    }
    return root;
}

ValueMap FileUtils::getValueMapFromFile(const std::string& path) const
{
    auto root = readPropertyList(path);
    if (!root)
        return {};
    if (root->getType() != Value::Type::MAP) {
        log("<FileUtils> property list %s holds no dictionary", path.c_str());
        return {};
    }
    // The tree belongs to the local root and can be moved out. An empty result may also be a valid
    // empty dictionary; only the log tells them apart.
    return std::move(root->asValueMap());
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& path) const
{
    auto root = readPropertyList(path);
    if (!root)
        return {};
    if (root->getType() != Value::Type::VECTOR) {
        log("<FileUtils> property list %s holds no array", path.c_str());
        return {};
    }
    return std::move(root->asValueVector());
}

// Applies the same rules as the file version to bytes already in memory, without any lookup or
// pack hook.
ValueMap FileUtils::getValueMapFromData(const uint8_t* data, size_t length) const
{
    Value root;
    std::string error;
    if (!parsePropertyList(data, length, root, error)) {
        log("<FileUtils> bad property list data: %s", error.c_str());
        return {};
    }
    if (root.getType() != Value::Type::MAP) {
        log("<FileUtils> property list data holds no dictionary");
        return {};
    }
    return std::move(root.asValueMap());
}

} // namespace engine

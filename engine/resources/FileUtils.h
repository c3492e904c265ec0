#pragma once
// Finds and reads the game's files: search paths, the application package (a folder or a zip
// archive), the writable folder, property lists, and the hook points through which the asset packs
// serve files. Every lookup and read may be called from any thread.

#include "engine/resources/Value.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

using Data = std::vector<uint8_t>;

// How the asset packs join the file layer, without the engine knowing them. Both may be called
// from any thread; the packs lock themselves.
struct PackHooks {
    // Normalised name -> its pack key ("#..."), or anything else (usually empty) when not packed.
    std::function<std::string(const std::string& name)> fullPath;
    // Pack key -> the stored file's bytes, or nothing. The flag tells that the caller reads text.
    std::function<std::optional<Data>(const std::string& fullPath, bool text)> data;
};

class PackageArchive;

class FileUtils {
public:
    static FileUtils& getInstance();
    static void destroyInstance();

    // Search paths are tried in order before the package root. Absolute ones are folders of the
    // file system; relative ones are folders inside the package. Each is kept with a trailing '/'.
    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path, bool front = false);
    std::vector<std::string> getSearchPaths() const;

    // The application package: a folder or a zip archive. False (with a log line) when it cannot
    // be opened; the previous package is then gone.
    bool setPackagePath(const std::string& path);
    std::string getPackagePath() const;
    bool isPackageArchive() const;

    // The folder the game may write to, kept with a trailing '/'.
    void setWritablePath(const std::string& path);
    std::string getWritablePath() const;

    // Asked of the pack layer by map tools that check every resource of a pack build.
    void setPackTestMode(bool on) { _packTestMode = on; }
    bool isPackTestMode() const { return _packTestMode; }

    void setPackHooks(PackHooks hooks);

    // The name's pack key when the packs hold it, an absolute path as it is, otherwise the first
    // search path (then the package root) where it exists: an absolute path for files on disk or
    // in a package folder, the entry name for a package archive. Empty when not found. The packs
    // are asked with backslashes turned into '/' and doubled slashes collapsed; names containing
    // "cc_" or "__firePngData" never go to the packs. A pack key the packs do not answer is
    // searched as the relative path after its '#'.
    std::string fullPathForFilename(const std::string& name) const;
    // Forgets the remembered lookups (after files appear in an earlier search path).
    void purgeCachedEntries();

    bool isFileExist(const std::string& path) const;
    bool isDirectoryExist(const std::string& path) const;
    bool isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

    // Whole-file reads of a name or full path; empty when missing or unreadable.
    Data getDataFromFile(const std::string& path) const;
    // The same, telling a file that cannot be read (nothing) from an empty one.
    std::optional<Data> readFile(const std::string& path) const { return readWhole(path, false); }
    std::string getStringFromFile(const std::string& path) const;

    // Writes go to the file system; a relative path is taken inside the writable folder. The file
    // is replaced whole (written beside it, then renamed), so a failed write leaves the old one.
    bool writeDataToFile(const Data& data, const std::string& path) const;
    bool writeStringToFile(const std::string& text, const std::string& path) const;
    // Creates the folder and any missing parents.
    bool createDirectory(const std::string& path) const;
    bool removeFile(const std::string& path) const;

    // Property lists whose root is a dictionary (or an array): empty, with one log line naming the
    // file, when it is missing or malformed.
    ValueMap getValueMapFromFile(const std::string& path) const;
    ValueMap getValueMapFromData(const uint8_t* data, size_t length) const;
    ValueVector getValueVectorFromFile(const std::string& path) const;

private:
    FileUtils();
    ~FileUtils();

    // A snapshot of where ordinary lookups search: the search paths, then the package root ("").
    struct SearchPlaces {
        std::vector<std::string> folders;
        std::string packageFolder;
        std::shared_ptr<PackageArchive> archive;
    };
    SearchPlaces searchPlaces() const;
    std::string searchWithoutPacks(const std::string& name) const;
    std::string findInSearchPaths(const std::string& name) const;
    std::optional<Data> readFromPacks(const std::string& key, bool text) const;
    std::optional<Data> readResolved(const std::string& fullPath) const;
    std::optional<Data> readWhole(const std::string& path, bool text) const;
    bool existsResolved(const std::string& fullPath) const;
    std::string writablePathFor(const std::string& path) const;
    std::optional<Value> readPropertyList(const std::string& path) const;

    mutable std::mutex _mutex;
    std::vector<std::string> _searchPaths;
    std::string _packagePath;
    std::string _packageFolder;
    std::shared_ptr<PackageArchive> _archive;
    std::string _writablePath;
    PackHooks _hooks;
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    std::atomic<bool> _packTestMode = false;
};

} // namespace engine

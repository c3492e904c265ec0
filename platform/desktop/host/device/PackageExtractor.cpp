/*
 * Copies package files whose base name starts with a prefix into a target folder, from either a
 * directory tree or a zip archive. Both sources wrap their input in a read callback and hand it to
 * writeFileAtomically, which does the chunked copy, the cancel checks and the final rename. The
 * first file that fails ends the run with ok false, and files completed before it stay in place.
 * The cancel flag is the only state shared with the caller, which may set it from another thread.
 */
#include "platform/desktop/host/device/PackageExtractor.h"

#include "engine/base/Log.h"

#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace desktop {

namespace {

// Bytes per read, and so the most that is copied between two checks of the cancel flag.
constexpr size_t kChunk = 256 * 1024;

// Relaxed order is enough because the flag guards no other data. A null pointer means the run
// cannot be cancelled.
bool cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

std::string baseName(const std::string& entry)
{
    const size_t slash = entry.find_last_of("/\\");
    return slash == std::string::npos ? entry : entry.substr(slash + 1);
}

// An archive entry name that stays inside the target folder: relative, no "..", no drive letter.
bool isSafeEntryName(const std::string& name)
{
    const bool driveLetter = name.size() >= 2 && name[1] == ':';
    if (name.empty() || name.front() == '/' || name.front() == '\\' || driveLetter)
        return false;
    size_t start = 0;
    // Checks whole components: "a/../b" is refused at its second part, while "a..b/c" passes
    // because ".." is only a piece of a name there.
    while (start <= name.size()) {
        const size_t end = name.find_first_of("/\\", start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

// Streams one file: read(buffer, size) returns the bytes read, 0 at the end, -1 on error.
template <typename ReadChunk>
bool writeFileAtomically(const fs::path& target, ReadChunk&& read, const std::atomic<bool>* cancel)
{
    std::error_code ec;
    // The result is not tested here: if the folder is missing, opening the partial file fails and
    // is logged.
    fs::create_directories(target.parent_path(), ec);
    const fs::path partial = target.string() + ".part";
    bool ok = true;
    {
        // The partial file lies beside the target, so the rename stays within one folder and
        // readers of the target never see a half-written file.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) {
            engine::logError("<DesktopDevice>cannot write %s", target.string().c_str());
            return false;
        }
        std::vector<char> buffer(kChunk);
        while (ok) {
            if (cancelled(cancel)) {
                ok = false;
                break;
            }
            const long long n = read(buffer.data(), buffer.size());
            // A negative count fails the file. A count of 0 leaves the loop with ok still true, so
            // an empty source gives an empty file.
            if (n < 0)
                ok = false;
            if (n <= 0)
                break;
            ok = static_cast<bool>(out.write(buffer.data(), static_cast<std::streamsize>(n)));
        }
        // Closing flushes the stream's buffer, so a full disk may show up only here; hence the
        // test of fail() afterwards.
        out.close();
        ok = ok && !out.fail();
    }
    if (ok)
        fs::rename(partial, target, ec);
    // Reached after a read or write error, a cancel or a failed rename. The target itself has not
    // been touched, so an earlier copy of it remains.
    if (!ok || ec) {
        fs::remove(partial, ec);
        engine::logError("<DesktopDevice>writing %s failed", target.string().c_str());
        return false;
    }
    return true;
}

ExtractionResult extractFromFolder(const fs::path& package, const fs::path& folder, const std::string& prefix,
                                   const std::atomic<bool>* cancel)
{
    ExtractionResult result;
    result.ok = true;
    std::error_code ec;
    // The error_code forms report failures in ec instead of throwing. A failed step ends the loop
    // and is logged after it.
    for (fs::recursive_directory_iterator it(package, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file() || !it->path().filename().string().starts_with(prefix))
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        auto read = [&](char* buffer, size_t size) -> long long {
            // A short last read sets the fail bit but not the bad bit, so its bytes are still
            // returned and the next call gives 0.
            in.read(buffer, static_cast<std::streamsize>(size));
            return in.bad() ? -1 : static_cast<long long>(in.gcount());
        };
        // The path below the package is kept: "assets/a.bin" inside it becomes
        // folder/assets/a.bin.
        if (!in || !writeFileAtomically(folder / fs::relative(it->path(), package), read, cancel)) {
            result.ok = false;
            return result;
        }
        ++result.extracted;
    }
    if (ec) {
        engine::logError("<DesktopDevice>cannot list %s: %s", package.string().c_str(), ec.message().c_str());
        result.ok = false;
    }
    return result;
}

struct ZipCloser {
    // zip_discard closes the archive without writing anything back, which fits the read-only open.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

ExtractionResult extractFromZip(const fs::path& package, const fs::path& folder, const std::string& prefix,
                                const std::atomic<bool>* cancel)
{
    ExtractionResult result;
    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(package.c_str(), ZIP_RDONLY, &error));
    if (!archive) {
        engine::logError("<DesktopDevice>cannot open the package %s (zip error %d)", package.string().c_str(), error);
        return result;
    }
    result.ok = true;
    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* rawName = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        const std::string name = rawName ? rawName : "";
        // Names ending in "/" are directory entries; folders are created from the paths of the
        // files instead.
        if (name.empty() || name.back() == '/' || !baseName(name).starts_with(prefix))
            continue;
        // Tested after the prefix, so rejected counts only entries that would have been selected.
        // A rejected entry does not make the result fail.
        if (!isSafeEntryName(name)) {
            engine::logWarning("<DesktopDevice>package entry %s would leave the target folder: skipped", name.c_str());
            ++result.rejected;
            continue;
        }
        std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0));
        auto read = [&](char* buffer, size_t size) -> long long {
            return file ? zip_fread(file.get(), buffer, size) : -1;
        };
        if (!file || !writeFileAtomically(folder / fs::path(name), read, cancel)) {
            engine::logError("<DesktopDevice>cannot extract %s", name.c_str());
            result.ok = false;
            return result;
        }
        ++result.extracted;
    }
    return result;
}

} // namespace

ExtractionResult extractPackageFiles(const std::string& packagePath, const std::string& folder,
                                     const std::string& prefix, const std::atomic<bool>* cancel)
{
    std::error_code ec;
    const fs::path package(packagePath);
    // A path that does not exist is not a directory either, so it goes to the zip branch, where
    // the failed open is logged.
    ExtractionResult result = fs::is_directory(package, ec) ? extractFromFolder(package, folder, prefix, cancel)
                                                             : extractFromZip(package, folder, prefix, cancel);
    if (result.ok)
        engine::log("<DesktopDevice>extracted %d files from %s", result.extracted, packagePath.c_str());
    return result;
}

} // namespace desktop

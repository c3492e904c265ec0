/*
 * Walks an asset folder and decides for each listed file whether it can go into a pack.
 * scanAssetFolder lists the files, sorts them, gives each a key and a loose reason, picks a pack
 * from the sub-pack rules when that reason is empty, then refuses the set if two packable files
 * share a key hash. The list holds no file contents; readAssetFile loads them later, one file per
 * call, from the recorded path and size.
 */
#include "AssetTree.h"

#include "ToolOutput.h"

#include "GameRes/AssetsKey.h"
#include "GameRes/AssetsTagMgr.h"

#include <algorithm>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace packtool {

namespace {

// Why the game would never read the file from a pack, or empty when it would.
std::string looseReason(const std::string& relative, uint64_t size)
{
    const std::string gamePath = "assets/" + relative;
    if (assets::isIgnoredPath(gamePath))
        return "never read from packs";
    if (gamePath.find("cc_") != std::string::npos)
        return "names holding \"cc_\" are looked up loose";
    if (relative.find_first_of("#\\") != std::string::npos)
        return "names holding '#' or '\\' have no pack key";
    if (size == 0)
        return "empty files cannot be stored in packs";
    // The added 1 is the '#' that scanAssetFolder puts before the relative path to form the key.
    if (relative.size() + 1 > assets::kMaxRecordKeyLength)
        return "name longer than a pack key may be";
    return {};
}

// Keeps a build whose output folder is the asset folder from packing its own earlier output. Only
// the top level counts: "pack_record.bin" is skipped, "ui/pack_icon.png" is not.
bool isPackSetFile(const std::string& relative)
{
    return relative.rfind("pack_", 0) == 0 && relative.find('/') == std::string::npos;
}

bool listFiles(const fs::path& root, std::vector<AssetFile>& files)
{
    std::error_code error;
    fs::recursive_directory_iterator it(root, error), end;
    for (; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        AssetFile file;
        file.path = it->path();
        file.relative = it->path().lexically_relative(root).generic_string();
        file.size = it->file_size(error);
        if (!error && !isPackSetFile(file.relative))
            files.push_back(std::move(file));
    }
    if (error) {
        fail("cannot read " + root.string() + ": " + error.message());
        return false;
    }
    return true;
}

// Case-insensitive hashing makes names that differ only in letter case one key.
bool checkDistinctKeys(const std::vector<AssetFile>& files)
{
    std::map<uint32_t, const AssetFile*> byHash;
    for (const AssetFile& file : files) {
        if (file.tag == 0)
            continue;
        // emplace leaves an existing entry alone, so on a clash "it" still points to the earlier
        // file and the message can name both.
        const auto [it, added] = byHash.emplace(assets::hashCode(file.key), &file);
        if (!added) {
            fail("\"" + it->second->relative + "\" and \"" + file.relative +
                 "\" have the same pack key hash (names that differ only in letter case?)");
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::vector<AssetFile>> scanAssetFolder(const std::string& folder, const assets::SubPackTable& rules)
{
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        fail("no asset folder " + folder);
        return std::nullopt;
    }
    std::vector<AssetFile> files;
    if (!listFiles(fs::path(folder), files))
        return std::nullopt;
    // The directory iterator promises no order; sorting hands the files to the pack writer in the
    // same order on each run.
    std::sort(files.begin(), files.end(),
              [](const AssetFile& a, const AssetFile& b) { return a.relative < b.relative; });
    for (AssetFile& file : files) {
        file.key = "#" + file.relative;
        file.looseReason = looseReason(file.relative, file.size);
        // Files with a loose reason keep tag 0, which the build steps test to leave them out.
        if (file.looseReason.empty())
            file.tag = CAssetsTagMgr::tagInTable(rules, "assets/" + file.relative);
    }
    if (!checkDistinctKeys(files))
        return std::nullopt;
    return files;
}

std::optional<std::string> readAssetFile(const AssetFile& file)
{
    std::ifstream in(file.path, std::ios::binary);
    std::string bytes(file.size, '\0');
    // A file that shrank since the scan yields fewer bytes than its recorded size, so the read
    // fails.
    if (!in || !in.read(bytes.data(), std::streamsize(bytes.size()))) {
        fail("cannot read " + file.path.string());
        return std::nullopt;
    }
    return bytes;
}

} // namespace packtool

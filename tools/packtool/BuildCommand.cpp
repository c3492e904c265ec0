/*
 * Builds a pack set from an asset folder. buildPacks scans the folder and checks the pack numbers
 * before it touches the output, then writes the packs and index files, and after that the optional
 * file list, which needs their final sizes. Pruning comes after the writing steps, so a failure in
 * one of them leaves the loose files in place. The steps share the scanned file list, in which tag
 * 0 marks a file that stays loose, and each reports its own failure and stops the build.
 */
#include "AssetTree.h"
#include "Commands.h"
#include "ToolOutput.h"

#include "GameRes/AssetsPackSetWriter.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace packtool {

namespace {

// Every pack from 1 to the highest must hold files: a pack must not be empty, and a gap would be
// offered for download forever.
bool checkPackNumbers(const std::vector<AssetFile>& files, const std::vector<int>& present)
{
    std::map<int, int> counts;
    for (const AssetFile& file : files) {
        if (file.tag != 0)
            ++counts[file.tag];
        // Leaves room for one header within 32 bits, and makes the cast to uint32_t in
        // writePackSet lossless.
        if (file.size > UINT32_MAX - sizeof(FILE_HEADER)) {
            fail(file.relative + " is too large for a pack");
            return false;
        }
    }
    // The map is ordered by tag, so its last key is the highest pack in use. With files in packs 1
    // and 3 the loop below runs to 3 and fails at 2.
    const int maxTag = counts.empty() ? 0 : counts.rbegin()->first;
    for (int tag = 1; tag <= maxTag; ++tag) {
        if (!counts.count(tag)) {
            fail("pack " + std::to_string(tag) + " would hold no file (check the sub-pack rules)");
            return false;
        }
    }
    for (int tag : present) {
        if (!counts.count(tag)) {
            fail("--present names pack " + std::to_string(tag) + ", which holds no file");
            return false;
        }
    }
    return true;
}

// Feeds the packable files to the writer in scan order, holding one file's bytes in memory at a
// time. finish must come after the last addFile, since it gets the rules and the present packs for
// the whole set.
bool writePackSet(const std::vector<AssetFile>& files, const ToolOptions& options, const std::string& out)
{
    CAssetsPackSetWriter writer(out);
    for (const AssetFile& file : files) {
        if (file.tag == 0)
            continue;
        const auto bytes = readAssetFile(file);
        if (!bytes)
            return false;
        if (!writer.addFile(file.tag, file.key, bytes->data(), static_cast<uint32_t>(bytes->size()))) {
            fail(writer.error());
            return false;
        }
    }
    if (!writer.finish(options.rules, options.present)) {
        fail(writer.error());
        return false;
    }
    return true;
}

// The package's list of files to install: the index files and the packs shipped with it.
bool writeFileList(const std::vector<AssetFile>& files, const ToolOptions& options, const fs::path& out)
{
    std::set<int> shipped(options.present.begin(), options.present.end());
    // An empty --present means that all packs are shipped, so the tags are gathered from the files
    // instead.
    if (shipped.empty()) {
        for (const AssetFile& file : files) {
            if (file.tag != 0)
                shipped.insert(file.tag);
        }
    }
    std::vector<std::string> names{assets::kRecordFile, assets::kSizeListFile, assets::kTagListFile,
                                   assets::kSubPackFile, assets::kSubPackMd5File};
    for (int tag : shipped)
        names.push_back(assets::packFileName(tag));
    std::string list;
    for (const std::string& name : names) {
        std::error_code error;
        // The sizes come from the disk, so the packs and index files must be complete by now; a
        // missing one fails the build.
        const auto size = fs::file_size(out / name, error);
        if (error) {
            fail("cannot list " + (out / name).string() + ": " + error.message());
            return false;
        }
        // Entries follow each other without line breaks: a 120-byte pack_record.bin gives
        // "pack_record.bin*120#".
        list += name + "*" + std::to_string(size) + "#";
    }
    std::ofstream file(out / "FileList.txt", std::ios::binary | std::ios::trunc);
    // The flush brings out write errors that would otherwise stay hidden in the stream's buffer
    // until it closes.
    if (!file.write(list.data(), std::streamsize(list.size())) || !file.flush()) {
        fail("cannot write " + (out / "FileList.txt").string());
        return false;
    }
    return true;
}

// Removes the packed loose copies, then the folders they leave empty (deepest first).
bool prunePacked(const std::vector<AssetFile>& files, const fs::path& root)
{
    // Paths compare element by element and a parent sorts before its children, so descending order
    // visits "a/b" before "a".
    std::set<fs::path, std::greater<>> folders;
    for (const AssetFile& file : files) {
        if (file.tag == 0)
            continue;
        std::error_code error;
        // remove returns false without an error when the file is already gone, which is accepted.
        if (!fs::remove(file.path, error) && error) {
            fail("cannot remove " + file.path.string() + ": " + error.message());
            return false;
        }
        // For "a/b/c.png" this adds "a/b" and "a"; the relative path then runs out, so the asset
        // folder itself is not added.
        for (fs::path folder = fs::path(file.relative).parent_path(); !folder.empty(); folder = folder.parent_path())
            folders.insert(root / folder);
    }
    // Clearing folders is best effort: one that still holds loose files stays, and a failed
    // removal does not fail the build.
    for (const fs::path& folder : folders) {
        std::error_code error;
        if (fs::is_empty(folder, error))
            fs::remove(folder, error);
    }
    return true;
}

void reportBuild(const std::vector<AssetFile>& files, const std::string& out)
{
    std::map<int, std::pair<size_t, uint64_t>> packs;
    size_t loose = 0;
    for (const AssetFile& file : files) {
        if (file.tag == 0) {
            say("loose: " + file.relative + " (" + file.looseReason + ")");
            ++loose;
            continue;
        }
        // The first access to a tag creates a pair of zeros, so the sums need no setup. The bytes
        // are file sizes, without the section headers in the pack.
        auto& [count, bytes] = packs[file.tag];
        ++count;
        bytes += file.size;
    }
    size_t packed = 0;
    for (const auto& [tag, totals] : packs) {
        say(assets::packFileName(tag) + ": " + counted(totals.first, "file") + ", " +
            counted(totals.second, "byte") + " of data");
        packed += totals.first;
    }
    if (packed == 0)
        say("warning: nothing to pack: the index lists no pack, the game reads every file loose");
    say("packed " + counted(packed, "file") + " into " + counted(packs.size(), "pack") + " in " + out + "; " +
        std::to_string(loose) + " stay loose");
}

} // namespace

int buildPacks(const ToolOptions& options)
{
    const std::string& assetsFolder = options.operands[0];
    const std::string& out = options.operands[1];
    const auto files = scanAssetFolder(assetsFolder, options.rules);
    if (!files || !checkPackNumbers(*files, options.present))
        return kExitFailure;
    std::error_code error;
    fs::create_directories(out, error);
    // Tests the result rather than the error of the creation, so a folder that already exists is
    // accepted.
    if (!fs::is_directory(out, error))
        return fail("cannot create the output folder " + out);
    if (!writePackSet(*files, options, out))
        return kExitFailure;
    if (options.fileList && !writeFileList(*files, options, fs::path(out)))
        return kExitFailure;
    if (options.prune && !prunePacked(*files, fs::path(assetsFolder)))
        return kExitFailure;
    reportBuild(*files, out);
    return 0;
}

} // namespace packtool

/*
 * Compares an old and a new asset folder and writes the difference as an update: one pack, a
 * record index and an MD5 index. buildUpdate scans both folders under the same rules,
 * collectChanges picks the files to ship and loads their bytes, and writeUpdate puts them in the
 * pack while filling both indexes in the same order. The indexes are saved only once the pack has
 * closed without error.
 */
#include "AssetTree.h"
#include "Commands.h"
#include "ToolOutput.h"

#include "FrameWork/FW_Util/Md5Util.h"
#include "GameRes/AssetsPackWriter.h"

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace packtool {

namespace {

// The update's content: every packable file of the new folder that the old one lacks or holds
// with other bytes, with its bytes.
struct UpdatedFile {
    // Points into the `after` scan held by buildUpdate, so that vector must outlive the changes
    // and must not be resized meanwhile.
    const AssetFile* file;
    std::string bytes;
    bool added;
};

bool collectChanges(const std::vector<AssetFile>& before, const std::vector<AssetFile>& after,
                    std::vector<UpdatedFile>& changes)
{
    // Keyed by relative path. Each match is erased below, so what is left after the loop exists
    // only in the old folder.
    std::map<std::string, const AssetFile*> old;
    for (const AssetFile& file : before)
        old.emplace(file.relative, &file);
    for (const AssetFile& file : after) {
        const auto previous = old.find(file.relative);
        const AssetFile* was = previous == old.end() ? nullptr : previous->second;
        if (was)
            old.erase(previous);
        // A file with tag 0 cannot go into the pack. It is reported only when it is new or
        // differs, and it does not stop the update.
        if (file.tag == 0) {
            if (!was || was->size != file.size || readAssetFile(*was) != readAssetFile(file))
                say("not in the update: " + file.relative + " (" + file.looseReason + "; ship it loose)");
            continue;
        }
        auto bytes = readAssetFile(file);
        if (!bytes)
            return false;
        // Comparing sizes first spares reading the old file: 10 bytes against 12 is a change
        // without looking further.
        if (was && was->size == file.size) {
            const auto oldBytes = readAssetFile(*was);
            if (!oldBytes)
                return false;
            if (*oldBytes == *bytes)
                continue;
        }
        changes.push_back({&file, std::move(*bytes), was == nullptr});
    }
    for (const auto& [relative, file] : old)
        say("removed in the new folder, kept in the packs: " + relative);
    return true;
}

bool writeIndex(const std::string& path, const CDataWriteBuff& bytes)
{
    if (bytes.SaveToFile(path))
        return true;
    fail("cannot write " + path);
    return false;
}

bool writeUpdate(const std::vector<UpdatedFile>& changes, const fs::path& out)
{
    CAssetsPackWriter pack;
    const std::string packPath = (out / assets::kUpdatePackFile).string();
    if (!pack.open(packPath)) {
        fail("cannot write " + packPath);
        return false;
    }
    CDataWriteBuff records;
    CDataWriteBuff digests;
    for (const UpdatedFile& change : changes) {
        // addFile fills this in; the position goes to the record index and the hash code to the
        // MD5 index, so both describe the entry just written.
        FILE_HEADER header;
        const auto tag = static_cast<uint32_t>(change.file->tag);
        if (!pack.addFile(tag, change.file->key, change.bytes.data(), uint32_t(change.bytes.size()), header)) {
            fail("cannot add " + change.file->relative + " to " + packPath + " (write failed or over 4 GiB)");
            return false;
        }
        assets::appendRecord(records, tag, header.pos, change.file->key);
        assets::appendUpdateMd5(digests, header.hashCode, CMd5Util::GetMd5CodeByDataBuff(change.bytes.data(), change.bytes.size()));
    }
    if (!pack.close()) {
        fail("cannot write " + packPath);
        return false;
    }
    return writeIndex((out / assets::kUpdateRecordFile).string(), records) &&
           writeIndex((out / assets::kUpdateMd5File).string(), digests);
}

} // namespace

int buildUpdate(const ToolOptions& options)
{
    // The operands are the old folder, the new folder and the output folder. A failed first scan
    // leaves `after` empty too, so one check covers both.
    const auto before = scanAssetFolder(options.operands[0], options.rules);
    const auto after = before ? scanAssetFolder(options.operands[1], options.rules) : std::nullopt;
    if (!after)
        return kExitFailure;
    std::vector<UpdatedFile> changes;
    if (!collectChanges(*before, *after, changes))
        return kExitFailure;
    const fs::path out(options.operands[2]);
    std::error_code error;
    fs::create_directories(out, error);
    // The result of create_directories is not consulted; what counts is whether the folder exists
    // now, whether or not it was there before.
    if (!fs::is_directory(out, error))
        return fail("cannot create the output folder " + out.string());
    if (!writeUpdate(changes, out))
        return kExitFailure;
    size_t added = 0;
    uint64_t bytes = 0;
    for (const UpdatedFile& change : changes) {
        say((change.added ? "new: " : "changed: ") + change.file->relative);
        added += change.added ? 1 : 0;
        bytes += change.bytes.size();
    }
    say("update of " + counted(changes.size(), "file") + " (" + std::to_string(added) + " new, " +
        std::to_string(changes.size() - added) + " changed, " + counted(bytes, "byte") + ") in " + out.string());
    return 0;
}

} // namespace packtool

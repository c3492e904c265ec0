/*
 * Lists, verifies and extracts the contents of an existing pack folder. Each command opens the
 * folder through the shared CAssetsFileMgr, takes the indexed files sorted by key and looks up
 * each file's pack by its tag; a null pack means that it is not on disk, which is not an error in
 * itself. Listing and verifying follow a file's section chain and compare sizes with the size
 * list, while extraction reads the bytes and writes them below a target folder. Problems are
 * counted rather than stopping at the first, and the count decides the exit status.
 */
#include "Commands.h"
#include "ToolOutput.h"

#include "GameRes/AssetsFileMgr.h"
#include "GameRes/AssetsKey.h"
#include "GameRes/AssetsPackSetWriter.h"
#include "FrameWork/FW_Util/Md5Util.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace fs = std::filesystem;

namespace packtool {

namespace {

// File names are appended straight to the folder, so "packs" must become "packs/". An empty name
// stays empty, as a lone slash would mean the root folder.
std::string asFolder(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    return folder;
}

// Returns the shared manager, which the caller must not delete, or null after a message. Since it
// is one instance, opening another folder would change what earlier pointers to it refer to.
CAssetsFileMgr* openPackFolder(const std::string& folder)
{
    CAssetsFileMgr& mgr = CAssetsFileMgr::instance();
    if (!mgr.init(asFolder(folder))) {
        fail("cannot open the packs in " + folder + " (their index is missing or damaged)");
        return nullptr;
    }
    return &mgr;
}

// Sorting by key keeps the output in the same order whatever order the manager returns the entries
// in.
std::vector<FILE_INFO> filesByKey(const CAssetsFileMgr& mgr)
{
    std::vector<FILE_INFO> files = mgr.getAllFileInfo();
    std::sort(files.begin(), files.end(), [](const FILE_INFO& a, const FILE_INFO& b) { return a.key < b.key; });
    return files;
}

// An unreadable file gives the same empty list as one without entries, so "found" tells them
// apart: verifyPacks counts a missing list as a problem, while listPacks goes on and prints
// unknown sizes.
assets::SizeList readSizeList(const CAssetsFileMgr& mgr, bool& found)
{
    const auto bytes = assets::readWholeFile(mgr.getAssetsFolder() + assets::kSizeListFile);
    found = bytes.has_value();
    return bytes ? assets::parseSizeList(bytes->data(), bytes->size()) : assets::SizeList();
}

const char* describe(CAssetsFile::ChainFault fault)
{
    // There is no default case, so a compiler can warn when a new fault lacks a text; the return
    // below covers values outside the enum.
    switch (fault) {
    case CAssetsFile::ChainFault::None: return "sound";
    case CAssetsFile::ChainFault::TagMismatch: return "indexed for another pack";
    case CAssetsFile::ChainFault::ReadFailed: return "its header lies outside the pack";
    case CAssetsFile::ChainFault::HashMismatch: return "the header at its offset belongs to another file";
    case CAssetsFile::ChainFault::SizeZero: return "its header gives a size of 0";
    case CAssetsFile::ChainFault::SectionInfo: return "a section link points outside the pack";
    case CAssetsFile::ChainFault::SectionHash: return "a section of its chain belongs to another file";
    case CAssetsFile::ChainFault::SectionPosOrLen: return "a section lies outside the pack";
    }
    return "damaged";
}

// Prints each section as position+length. A header does not hold its own position: the first comes
// from the index entry, each later one from the nextpos of the header before it. With firstAt 100,
// a first header of length 30 and nextpos 400, and a second of length 20, the text is "2 sections:
// 100+30 400+20".
std::string describeSections(const std::vector<FILE_HEADER>& sections, uint32_t firstAt)
{
    std::string text = std::to_string(sections.size()) + (sections.size() == 1 ? " section:" : " sections:");
    for (size_t i = 0; i < sections.size(); ++i) {
        const uint32_t at = i == 0 ? firstAt : sections[i - 1].nextpos;
        // A file in a single section takes its length from totalSize, as chainBytes does; the
        // length field is used only when there are several sections.
        const uint32_t length = sections.size() == 1 ? sections[0].totalSize : sections[i].length;
        text += " " + std::to_string(at) + "+" + std::to_string(length);
    }
    return text;
}

// The data bytes a sound chain holds: it must be the file's total size.
uint64_t chainBytes(const std::vector<FILE_HEADER>& sections)
{
    if (sections.size() == 1)
        return sections[0].totalSize;
    // Summed in 64 bits so that many 32-bit lengths cannot wrap round to a matching total.
    uint64_t bytes = 0;
    for (const FILE_HEADER& section : sections)
        bytes += section.length;
    return bytes;
}

// Returns how many of the pack's files are damaged.
int listPack(CAssetsFileMgr& mgr, int tag, const std::vector<FILE_INFO>& files, const assets::SizeList& sizes)
{
    int damaged = 0;
    const auto pack = mgr.getAssetsFile(tag);
    say(assets::packFileName(tag) +
        (pack ? " (" + std::to_string(pack->getLength()) + " bytes)" : std::string(" (not present)")));
    for (const FILE_INFO& file : files) {
        // The caller passes the files of all packs; the filter keeps their key order within this
        // one.
        if (int(file.tag) != tag)
            continue;
        std::string line = "  " + file.key;
        std::vector<FILE_HEADER> sections;
        // Without the pack there are no headers to read, so the size can only come from the size
        // list.
        if (!pack) {
            const auto size = sizes.find(file.hashCode);
            line += size == sizes.end() ? " (size unknown)" : "  " + std::to_string(size->second.size) + " bytes";
        } else if (const auto fault = pack->getSections(file, sections); fault != CAssetsFile::ChainFault::None) {
            line += std::string("  damaged: ") + describe(fault);
            ++damaged;
        } else {
            line += "  " + std::to_string(sections[0].totalSize) + " bytes  " + describeSections(sections, file.offset);
        }
        say(line);
    }
    return damaged;
}

// One stored file against its index entry; the problem found, or empty.
std::string checkFile(CAssetsFileMgr& mgr, const FILE_INFO& file, const assets::SizeList& sizes)
{
    // The caller must have made sure that the pack is present, because the pointer is used without
    // a test. The checks run from the chain to its byte total, then to reading the data, and the
    // first failure is the one reported.
    const auto pack = mgr.getAssetsFile(int(file.tag));
    std::vector<FILE_HEADER> sections;
    const auto fault = pack->getSections(file, sections);
    if (fault != CAssetsFile::ChainFault::None)
        return describe(fault);
    const uint32_t total = sections[0].totalSize;
    // Can differ only for a file in several sections: lengths 30 and 20 against a total of 60 give
    // "its sections hold 50 bytes of 60".
    if (chainBytes(sections) != total)
        return "its sections hold " + std::to_string(chainBytes(sections)) + " bytes of " + std::to_string(total);
    unsigned size = 0;
    if (!mgr.readFileData(file, size, false))
        return "it cannot be read back";
    // Files an update added have no size-list entry; the others must agree with it.
    const auto expected = sizes.find(file.hashCode);
    if (expected != sizes.end() && expected->second.size != total)
        return "the size list expects " + std::to_string(expected->second.size) + " bytes, the pack holds " +
               std::to_string(total);
    return {};
}

// Starts at pack 2 because the checksum file covers sub-packs only. Packs not on disk are skipped,
// and an empty expected checksum is printed as "nothing" when it differs from the computed one.
int checkSubPacks(CAssetsFileMgr& mgr)
{
    int problems = 0;
    for (int tag = 2; tag <= mgr.getMaxTag(); ++tag) {
        const auto pack = mgr.getAssetsFile(tag);
        if (!pack)
            continue;
        const std::string expected = mgr.getAssetsPackMd5(tag);
        const std::string actual = assets::fileMd5(pack->getPath());
        if (expected != actual) {
            say("problem: " + assets::packFileName(tag) + ": checksum " + actual + ", the checksum file says " +
                (expected.empty() ? std::string("nothing") : expected));
            ++problems;
        }
    }
    return problems;
}

// Returns 1 so that callers can add the result straight to their count.
int problem(const std::string& text)
{
    say("problem: " + text);
    return 1;
}

// The index files hold whole records only: the game ignores a fragment at the end of one, which
// is how a copy cut short looks.
int checkIndexFiles(const std::string& folder)
{
    int problems = 0;
    if (const auto records = assets::readWholeFile(folder + assets::kRecordFile)) {
        assets::FileTable table;
        // parseRecords sets this to the number of bytes taken up by whole records; what lies
        // beyond it is the fragment. Parsing goes into a throwaway table and leaves the manager's
        // index alone.
        size_t whole = 0;
        assets::parseRecords(records->data(), records->size(), table, &whole);
        if (whole != records->size())
            problems += problem(std::string(assets::kRecordFile) + ": the last " +
                                counted(records->size() - whole, "byte") + " are no whole record");
    }
    // The numbers are the entry sizes in bytes. A size list of 20 bytes holds two entries of 8 and
    // leaves 4 bytes over, which is reported.
    const std::pair<const char*, size_t> entries[] = {{assets::kSizeListFile, 8}, {assets::kTagListFile, 4}};
    for (const auto& [name, entrySize] : entries) {
        const auto bytes = assets::readWholeFile(folder + name);
        if (bytes && bytes->size() % entrySize != 0)
            problems += problem(std::string(name) + ": the last " + counted(bytes->size() % entrySize, "byte") +
                                " are no whole entry");
    }
    return problems;
}

// Every size-list entry belongs to an indexed file.
int checkSizeListEntries(const CAssetsFileMgr& mgr, const assets::SizeList& sizes)
{
    std::vector<uint32_t> unknown;
    for (const auto& [hash, entry] : sizes) {
        FILE_INFO info;
        mgr.getFileInfo(hash, info);
        // info starts out blank, and a key that is still empty after the lookup means that no
        // record has this hash.
        if (info.key.empty())
            unknown.push_back(hash);
    }
    // Sorted so that the problem lines come out in a fixed order, whatever order the size list is
    // walked in.
    std::sort(unknown.begin(), unknown.end());
    int problems = 0;
    for (uint32_t hash : unknown)
        problems += problem(std::string(assets::kSizeListFile) + ": an entry for hash " + std::to_string(hash) +
                            ", which no record names");
    return problems;
}

// The packs and index files are not smaller than the package's file list says (packs only grow).
int checkAgainstFileList(const std::string& folder, bool& found)
{
    std::ifstream in(folder + "FileList.txt", std::ios::binary);
    // A folder without FileList.txt is no problem; "found" lets the final message mention the
    // sizes only when they were compared.
    found = bool(in);
    if (!found)
        return 0;
    const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int problems = 0;
    for (const assets::FileListRecord& record : assets::parseFileList(list)) {
        std::error_code error;
        const auto size = fs::file_size(folder + record.name, error);
        if (error)
            problems += problem(record.name + ": listed in FileList.txt but missing");
        else if (size < record.size)
            problems += problem(record.name + ": " + counted(size, "byte") + ", FileList.txt lists " +
                                std::to_string(record.size) + " (cut short)");
    }
    return problems;
}

// The files an installed update names hold the bytes its checksums give.
int checkUpdateChecksums(CAssetsFileMgr& mgr, const std::string& md5File, size_t& checked)
{
    // No --md5 was given, so there is nothing to compare and "checked" stays 0.
    if (md5File.empty())
        return 0;
    const auto bytes = assets::readWholeFile(md5File);
    if (!bytes)
        return problem(md5File + ": cannot be read");
    const auto records = assets::parseUpdateMd5(bytes->data(), bytes->size());
    if (!records)
        return problem(md5File + ": damaged");
    int problems = 0;
    for (const assets::UpdateMd5& record : *records) {
        FILE_INFO info;
        mgr.getFileInfo(record.hashCode, info);
        if (info.key.empty() || !mgr.getAssetsFile(int(info.tag)))
            continue;
        unsigned size = 0;
        const auto stored = mgr.readFileData(info, size, false);
        if (!stored)
            continue; // the file's own check names it
        // Counts only the files whose bytes were really compared, which is the number the success
        // message gives.
        ++checked;
        const std::string actual = CMd5Util::GetMd5CodeByDataBuff(stored.get(), size);
        if (actual != record.md5)
            problems += problem(info.key + ": MD5 " + actual + ", the update's checksum says " + record.md5);
    }
    return problems;
}

// The file below target for a stored name, or nothing when the name could lead anywhere else.
std::optional<fs::path> extractionPath(const fs::path& target, const std::string& name)
{
    // A leading slash makes the name absolute, and joining it to the target would drop the target
    // altogether.
    if (name.empty() || name[0] == '/')
        return std::nullopt;
    size_t start = 0;
    // The <= lets the loop see an empty last part: for "ui/" the second round starts at 3, equal
    // to the size, finds "" and refuses the name. "ui//a" and "ui/../a" fail on their middle part.
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return std::nullopt;
        start = end + 1;
    }
    const fs::path path = target / name;
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    // Links already in the target must not carry the file out of it.
    const fs::path folder = fs::weakly_canonical(path.parent_path(), error);
    // Both paths are resolved and then compared part by part, not as text, so with root "/t/out"
    // the folder "/t/outer" does not count as inside. Reaching the end of root means that folder
    // is root or lies below it.
    const fs::path root = fs::weakly_canonical(target, error);
    const auto [rootEnd, folderAt] = std::mismatch(root.begin(), root.end(), folder.begin(), folder.end());
    // A link at the file's own place is refused too, because opening it for writing would follow
    // it.
    if (error || rootEnd != root.end() || fs::is_symlink(path, error))
        return std::nullopt;
    return path;
}

// Replaces a file that is already there. The flush makes a late write error, such as a full disk,
// count as a failure.
bool writeExtracted(const fs::path& path, const unsigned char* data, unsigned size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    return out.write(reinterpret_cast<const char*>(data), std::streamsize(size)) && out.flush();
}

// The stored files the extraction asks for: all of the open packs, or those named.
bool chooseExtracted(CAssetsFileMgr& mgr, const std::vector<std::string>& names, std::vector<FILE_INFO>& chosen)
{
    if (names.empty()) {
        for (const FILE_INFO& file : filesByKey(mgr)) {
            // Files of packs not on disk are left out without a message here, so extracting
            // everything from a partly downloaded set can succeed. A file asked for by name is
            // chosen without this test.
            if (mgr.getAssetsFile(int(file.tag)))
                chosen.push_back(file);
        }
        return true;
    }
    bool ok = true;
    for (const std::string& name : names) {
        FILE_INFO file;
        // Turns backslashes into slashes and the path into its key, so a name may be typed in
        // either form.
        mgr.getFileInfo(assets::keyOfPath(assets::withForwardSlashes(name)), file);
        if (file.key.empty()) {
            fail("not in the packs: " + name);
            // The loop goes on after an unknown name, so one run reports all of them and still
            // extracts the rest.
            ok = false;
        } else {
            chosen.push_back(file);
        }
    }
    return ok;
}

} // namespace

int listPacks(const ToolOptions& options)
{
    CAssetsFileMgr* mgr = openPackFolder(options.operands[0]);
    if (!mgr)
        return kExitFailure;
    const std::vector<FILE_INFO> files = filesByKey(*mgr);
    bool haveSizes = false;
    const assets::SizeList sizes = readSizeList(*mgr, haveSizes);
    std::set<int> tags;
    // Takes in the packs without files up to the highest tag; the next loop adds tags that only
    // the records use, so that no indexed file is missing from the full listing.
    for (int tag = 1; tag <= mgr->getMaxTag(); ++tag)
        tags.insert(tag);
    for (const FILE_INFO& file : files)
        tags.insert(int(file.tag));
    // 0 stands for no --pack option, since the command line accepts only numbers from 1.
    if (options.pack != 0 && !tags.count(options.pack))
        return fail("no pack " + std::to_string(options.pack) + " in " + options.operands[0] + " (the packs there: 1 to " +
                    std::to_string(mgr->getMaxTag()) + ")");
    int damaged = 0;
    for (int tag : tags) {
        if (options.pack == 0 || options.pack == tag)
            damaged += listPack(*mgr, tag, files, sizes);
    }
    if (damaged > 0)
        return fail(counted(unsigned(damaged), "damaged file") + " in " + options.operands[0] +
                    " (packtool verify tells more)");
    return 0;
}

// Runs all the checks even after one has found something, so that a single run shows every problem
// they detect. The summary of verified files is printed only when the count is 0.
int verifyPacks(const ToolOptions& options)
{
    CAssetsFileMgr* mgr = openPackFolder(options.operands[0]);
    if (!mgr)
        return kExitFailure;
    const std::string folder = mgr->getAssetsFolder();
    bool haveSizes = false;
    const assets::SizeList sizes = readSizeList(*mgr, haveSizes);
    int problems = checkIndexFiles(folder);
    if (!haveSizes)
        problems += problem(std::string("no ") + assets::kSizeListFile);
    problems += checkSizeListEntries(*mgr, sizes);
    size_t checked = 0;
    size_t absent = 0;
    for (const FILE_INFO& file : filesByKey(*mgr)) {
        if (!mgr->getAssetsFile(int(file.tag))) {
            // A missing pack between 1 and the highest tag may still be downloaded and is only
            // counted as absent. With a highest tag of 3, a file indexed for pack 5 is a problem
            // as well.
            const bool downloadable = file.tag >= 1 && int(file.tag) <= mgr->getMaxTag();
            if (!downloadable)
                problems += problem(file.key + ": indexed for pack " + std::to_string(file.tag) + ", which no tag names");
            ++absent;
            continue;
        }
        // checkFile relies on the pack being present, which the test above has settled.
        ++checked;
        const std::string fault = checkFile(*mgr, file, sizes);
        if (!fault.empty())
            problems += problem(file.key + ": " + fault);
    }
    problems += checkSubPacks(*mgr);
    bool haveFileList = false;
    problems += checkAgainstFileList(folder, haveFileList);
    size_t byChecksum = 0;
    problems += checkUpdateChecksums(*mgr, options.md5File, byChecksum);
    if (problems > 0)
        return fail(counted(unsigned(problems), "problem") + " in " + options.operands[0]);
    say("verified " + counted(checked, "file") +
        (absent > 0 ? " (" + std::to_string(absent) + " more in packs not present)" : std::string()) +
        (haveFileList ? ", the sizes FileList.txt lists" : "") +
        (options.md5File.empty() ? "" : ", " + counted(byChecksum, "file") + " against " + options.md5File));
    return 0;
}

// A file that fails gets its message and the loop moves on, so one bad entry does not hold back
// the others.
int extractPacks(const ToolOptions& options)
{
    CAssetsFileMgr* mgr = openPackFolder(options.operands[0]);
    if (!mgr)
        return kExitFailure;
    const fs::path target(options.operands[1]);
    std::vector<FILE_INFO> chosen;
    // The operands after the folder and the target are the names; without them the list is empty,
    // which selects everything. At least two operands are guaranteed by the command line check, so
    // begin() + 2 is valid.
    bool ok = chooseExtracted(*mgr, {options.operands.begin() + 2, options.operands.end()}, chosen);
    size_t written = 0;
    for (const FILE_INFO& file : chosen) {
        // "#ui/a.png" is written as "ui/a.png"; a key without the '#' is used as it stands.
        const std::string name = file.key[0] == '#' ? file.key.substr(1) : file.key;
        const auto path = extractionPath(target, name);
        unsigned size = 0;
        // Nothing is read for a refused path. The chain below tests the path before the bytes, so
        // the message names the first cause.
        const auto bytes = path ? mgr->readFileData(file, size, false) : nullptr;
        if (!path)
            fail("refusing to write " + file.key + " outside " + target.string());
        else if (!bytes)
            fail("cannot read " + file.key);
        else if (!writeExtracted(*path, bytes.get(), size))
            fail("cannot write " + path->string());
        else
            ++written;
    }
    // Success needs every given name to be found and every chosen file to be written.
    ok = ok && written == chosen.size();
    say("extracted " + counted(written, "file") + " into " + target.string());
    return ok ? 0 : kExitFailure;
}

} // namespace packtool

/*
 * Runs whole updates on packs made by the pack tool and checks that files end up new or at least
 * stay readable. SetUp builds packs from an old folder and writes the update from old to new
 * beside them; a test may then damage those files, and install() opens the packs and starts
 * CAssetsUpdate, whose delegate collects the outcome. Opening has to come before starting. Results
 * are read through CAssetsFileMgr and also checked by the tool's verify command. The managers are
 * singletons, so TearDown destroys them.
 */
#include "PackFixture.h"

#include "GameRes/AssetsUpdateDelegate.h"
#include "FrameWork/FW_Util/DataWriteBuff.h"
#include "FrameWork/FW_Util/Md5Util.h"
#include "GameRes/AssetsFileMgr.h"
#include "GameRes/AssetsTagMgr.h"
#include "GameRes/AssetsUpdate.h"
#include "engine/base/Log.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace fs = std::filesystem;
using packfixture::pattern;
using testsupport::readWholeFile;

namespace {

// The files of the installed game (old) and of the update (new): one that shrinks, one that
// grows past its section, one left alone and one the update adds.
const std::map<std::string, std::string> kOld = {
    {"data/a.bin", pattern(100, 1)}, {"data/b.bin", pattern(300, 2)}, {"data/c.bin", pattern(50, 3)}};
const std::map<std::string, std::string> kNew = {{"data/a.bin", pattern(60, 11)},
                                                 {"data/b.bin", pattern(450, 12)},
                                                 {"data/c.bin", pattern(50, 3)},
                                                 {"data/d.bin", pattern(80, 14)}};

// Appends instead of keeping the last result, so a delegate called twice gives "success;success;"
// and fails the comparison.
class RecordingDelegate : public CAssetsUpdateDelegate {
public:
    void onSuccess() override { results += "success;"; }
    void onError() override { results += "error;"; }
    std::string results;
};

void overwrite(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

struct UpdateRecord {
    SIMPLE_HEADER header;
    std::string key;
};

std::vector<UpdateRecord> readRecords(const std::string& path)
{
    const std::string bytes = readWholeFile(path);
    std::vector<UpdateRecord> records;
    // A record is a header and then nameLength bytes of key, with no padding. A remainder no
    // longer than a header ends the loop.
    for (size_t at = 0; at + sizeof(SIMPLE_HEADER) < bytes.size();) {
        UpdateRecord record;
        std::memcpy(&record.header, bytes.data() + at, sizeof record.header);
        record.key = bytes.substr(at + sizeof record.header, record.header.nameLength);
        at += sizeof record.header + record.header.nameLength;
        records.push_back(record);
    }
    return records;
}

void writeRecords(const std::string& path, const std::vector<UpdateRecord>& records)
{
    std::string bytes;
    // nameLength goes out as the header has it, whatever the real length of the key, so a test can
    // store a false length.
    for (const UpdateRecord& record : records) {
        bytes.append(reinterpret_cast<const char*>(&record.header), sizeof record.header);
        bytes += record.key;
    }
    overwrite(path, bytes);
}

class AssetsUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [name, bytes] : kOld)
            dir.write("old/" + name, bytes);
        for (const auto& [name, bytes] : kNew)
            dir.write("new/" + name, bytes);
        folder = dir.str() + "storage/";
        packtool({"build", dir.str() + "old", folder});
        // Given the same folder as the build, so the installed packs and the update files lie side
        // by side.
        packtool({"update", dir.str() + "old", dir.str() + "new", folder});
        // The singleton is handed a pointer to a member of this fixture, so TearDown has to
        // destroy it before the fixture goes.
        CAssetsUpdate::instance().setDelegate(&delegate);
    }
    void TearDown() override
    {
        CAssetsUpdate::destroyInstance();
        CAssetsFileMgr::destroyInstance();
        CAssetsTagMgr::destroyInstance();
    }

    static void packtool(const std::vector<std::string>& arguments)
    {
        const auto run = testsupport::runProgram(GC_PACKTOOL, arguments);
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    void openPacks() { ASSERT_TRUE(CAssetsFileMgr::instance().init(folder)); }
    // Installs and returns what the delegate heard.
    std::string install()
    {
        openPacks();
        CAssetsUpdate::instance().start();
        // Read straight after start(), so the delegate has to be called before start() returns.
        return delegate.results;
    }

    static std::string stored(const std::string& name)
    {
        unsigned size = 0;
        const auto bytes = CAssetsFileMgr::instance().readFileData("#" + name, size, false);
        return bytes ? std::string(reinterpret_cast<const char*>(bytes.get()), size) : std::string("<none>");
    }
    // Every file reads back, as of the old game or of the update, also after the packs are
    // opened afresh from what is on disk; the pack tool finds index, chains and sizes consistent.
    void expectPacksReadable(const char* what)
    {
        openPacks();
        // Goes through the old names only: data/d.bin is left out, as a failed update need not
        // have added it.
        for (const auto& [name, bytes] : kOld) {
            const std::string now = stored(name);
            EXPECT_TRUE(now == bytes || now == kNew.at(name)) << what << ": " << name;
        }
        const auto verify = testsupport::runProgram(GC_PACKTOOL, {"verify", folder});
        EXPECT_EQ(verify.exitCode, 0) << what << "\n" << verify.output;
    }
    std::string file(const char* name) const { return folder + name; }
    uint64_t packLength() const { return fs::file_size(folder + "pack_assets_001.bin"); }

    testsupport::TempDir dir;
    std::string folder;
    RecordingDelegate delegate;
};

TEST_F(AssetsUpdateTest, FilesWhoseSizesAgreeAreRewrittenInPlaceAndPassTheirChecksums)
{
    const uint64_t before = packLength();
    engine::LogCapture log;
    EXPECT_EQ(install(), "success;");
    EXPECT_FALSE(log.contains("MD5 check error"));
    for (const auto& [name, bytes] : kNew)
        EXPECT_EQ(stored(name), bytes) << name;
    // In place: only b's extra section and the new file d were appended.
    EXPECT_EQ(packLength(), before + (32 + 150) + (32 + 80));
    expectPacksReadable("after the update");
    for (const auto& [name, bytes] : kNew)
        EXPECT_EQ(stored(name), bytes) << name << " after reopening";
}

TEST_F(AssetsUpdateTest, AFileWhoseSizeEntryDisagreesIsRepairedByAFreshCopy)
{
    // The size list says 99 for a, which is stored with 100 bytes: its rewrite is refused.
    std::string sizes = readWholeFile(file("pack_sizelist.bin"));
    const uint32_t hashA = assets::hashCode("#data/a.bin");
    // The list is a run of 8-byte entries, the hash first and the size after it.
    for (size_t at = 0; at + 8 <= sizes.size(); at += 8) {
        uint32_t hash = 0;
        std::memcpy(&hash, sizes.data() + at, 4);
        // 0x63 is 99, lowest byte first. The length 4 is passed because the string would otherwise
        // end at its first zero byte.
        if (hash == hashA)
            sizes.replace(at + 4, 4, std::string("\x63\0\0\0", 4));
    }
    overwrite(file("pack_sizelist.bin"), sizes);

    engine::LogCapture log;
    EXPECT_EQ(install(), "success;");
    // Reported once, because the check fails after the refused rewrite and passes after the
    // repair.
    EXPECT_EQ(log.count("<CAssetsUpdate>MD5 check error: " + std::to_string(hashA) + ",#data/a.bin"), 1u);
    EXPECT_EQ(stored("data/a.bin"), kNew.at("data/a.bin"));
    EXPECT_EQ(stored("data/b.bin"), kNew.at("data/b.bin"));
    expectPacksReadable("after the repair");
    EXPECT_EQ(stored("data/a.bin"), kNew.at("data/a.bin"));
}

TEST_F(AssetsUpdateTest, AFileThatStillFailsAfterTheRepairPassFailsTheUpdate)
{
    CDataWriteBuff digests;
    for (const auto& [name, bytes] : kNew) {
        // c is the same in both folders, so the update has no record of it and needs no digest.
        if (name == "data/c.bin")
            continue;
        // The digest given for a is not computed from its bytes, so copying the file afresh cannot
        // make it match.
        const std::string md5 = name == "data/a.bin" ? std::string(32, '0') : CMd5Util::GetMd5CodeByString(bytes);
        assets::appendUpdateMd5(digests, assets::hashCode("#" + name), md5);
    }
    ASSERT_TRUE(digests.SaveToFile(file("pack_update_md5.bin")));

    engine::LogCapture log;
    EXPECT_EQ(install(), "error;");
    // Two reports: one from the check after the rewrite and one from the check after the repair.
    EXPECT_EQ(log.count("MD5 check error: " + std::to_string(assets::hashCode("#data/a.bin"))), 2u);
    expectPacksReadable("after the failed repair");
    EXPECT_EQ(stored("data/b.bin"), kNew.at("data/b.bin"));
}

TEST_F(AssetsUpdateTest, OfTwoRecordsOfOneFileTheFirstCounts)
{
    auto records = readRecords(file("pack_update_record.bin"));
    ASSERT_EQ(records.size(), 3u);
    // A second record of a pointing at b's header would fail the update if it were taken.
    UpdateRecord second = records[0];
    second.header.pos = records[1].header.pos;
    records.push_back(second);
    writeRecords(file("pack_update_record.bin"), records);

    EXPECT_EQ(install(), "success;");
    // The duplicate is not kept, so the records are still those of a, b and d.
    EXPECT_EQ(CAssetsUpdate::instance().getRecords().size(), 3u);
    EXPECT_EQ(stored(records[0].key.substr(1)), kNew.at(records[0].key.substr(1)));
}

TEST_F(AssetsUpdateTest, ATrailingFragmentOfTheRecordFileIsIgnored)
{
    std::string bytes = readWholeFile(file("pack_update_record.bin"));
    // 20 bytes are the size of a header with no key behind it, so they form no record.
    overwrite(file("pack_update_record.bin"), bytes + std::string(20, '\x7f'));
    EXPECT_EQ(install(), "success;");
}

void patchFirstRecord(const std::string& path, const std::function<void(SIMPLE_HEADER&)>& patch)
{
    auto records = readRecords(path);
    patch(records.at(0).header);
    writeRecords(path, records);
}

void truncateBy(const std::string& path, uintmax_t bytes) { fs::resize_file(path, fs::file_size(path) - bytes); }

TEST_F(AssetsUpdateTest, DamagedUpdatesFailAndLeaveThePacksReadable)
{
    // Each damage gets the folder with its trailing slash and spoils one update file there. The
    // false key length of 512 is over the limit of 510 while the key itself stays as it was, and
    // the checksum of 64 characters is twice the length of an MD5 text.
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> damages = {
        {"record with a wrong hash code",
         [](const std::string& f) {
             patchFirstRecord(f + "pack_update_record.bin", [](SIMPLE_HEADER& h) { h.hashCode ^= 1; });
         }},
        {"key longer than allowed",
         [](const std::string& f) {
             patchFirstRecord(f + "pack_update_record.bin", [](SIMPLE_HEADER& h) { h.nameLength = 512; });
         }},
        {"key cut short", [](const std::string& f) { truncateBy(f + "pack_update_record.bin", 3); }},
        {"update pack cut short", [](const std::string& f) { truncateBy(f + "pack_update.bin", 10); }},
        {"no update pack", [](const std::string& f) { fs::remove(f + "pack_update.bin"); }},
        {"no record file", [](const std::string& f) { fs::remove(f + "pack_update_record.bin"); }},
        {"no checksum file", [](const std::string& f) { fs::remove(f + "pack_update_md5.bin"); }},
        {"checksum text too long",
         [](const std::string& f) {
             CDataWriteBuff digests;
             assets::appendUpdateMd5(digests, assets::hashCode("#data/a.bin"), std::string(64, 'a'));
             digests.SaveToFile(f + "pack_update_md5.bin");
         }},
        {"header of a chained file",
         [](const std::string& f) {
             std::string pack = readWholeFile(f + "pack_update.bin");
             // A section count of 1 claims that the file continues in another section, which is
             // refused in an update pack.
             const uint32_t one = 1;
             pack.replace(16, 4, reinterpret_cast<const char*>(&one), 4); // the first file's section count
             overwrite(f + "pack_update.bin", pack);
         }},
    };
    for (const auto& [what, damage] : damages) {
        SCOPED_TRACE(what);
        // Takes the fixture down and sets it up again by hand, so that each damage meets fresh
        // packs. The singletons that opened packs in this folder go before the folder is removed.
        TearDown();
        fs::remove_all(folder);
        SetUp();
        // The delegate lives through all the cases, so without this the second one would read
        // "error;error;".
        delegate.results.clear();
        damage(folder);
        EXPECT_EQ(install(), "error;");
        expectPacksReadable(what);
    }
}

TEST_F(AssetsUpdateTest, NothingIsInstalledIntoPacksThatAreNotOpen)
{
    engine::LogCapture log;
    // Called without openPacks() first; the failure has to reach the delegate and not just the
    // log.
    CAssetsUpdate::instance().start();
    EXPECT_EQ(delegate.results, "error;");
    EXPECT_TRUE(log.contains("<CAssetsUpdate ERROR>the packs are not open"));
}

TEST_F(AssetsUpdateTest, DestroyForgetsTheRecordsAndLeavesTheFiles)
{
    EXPECT_EQ(install(), "success;");
    // The records must be there beforehand, or finding none after destroy() would prove nothing.
    EXPECT_FALSE(CAssetsUpdate::instance().getRecords().empty());
    CAssetsUpdate::instance().destroy();
    EXPECT_TRUE(CAssetsUpdate::instance().getRecords().empty());
    EXPECT_TRUE(fs::exists(file("pack_update.bin")));
}

} // namespace

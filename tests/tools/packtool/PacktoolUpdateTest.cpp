/*
 * Builds an old and a new asset folder, lets packtool make an update from their differences, and
 * checks it in two ways. One test decodes the three update files by hand and compares records,
 * packed headers, contents and digests with each other and with the new folder. The other feeds
 * the update through CAssetsFileMgr into packs built from the old folder and reads the files back.
 * The managers are singletons shared by the tests in this process, so the fixture destroys them
 * after each test.
 */
#include "ToolRunner.h"

#include "FrameWork/FW_Util/Md5Util.h"
#include "GameRes/AssetsFileMgr.h"
#include "GameRes/AssetsTagMgr.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using packtooltest::runPacktool;
using testsupport::readWholeFile;

namespace {

struct UpdateRecord {
    SIMPLE_HEADER header;
    std::string key;
};

// Walks the record file from front to back: each fixed-size header is followed directly by
// nameLength bytes of key, with no separator, so one wrong length would misplace every later
// record. An empty file gives no records.
std::vector<UpdateRecord> readUpdateRecords(const std::string& path)
{
    const std::string bytes = readWholeFile(path);
    std::vector<UpdateRecord> records;
    for (size_t at = 0; at + sizeof(SIMPLE_HEADER) <= bytes.size();) {
        UpdateRecord record;
        std::memcpy(&record.header, bytes.data() + at, sizeof record.header);
        record.key = bytes.substr(at + sizeof record.header, record.header.nameLength);
        at += sizeof record.header + record.header.nameLength;
        records.push_back(record);
    }
    return records;
}

std::map<uint32_t, std::string> readUpdateDigests(const std::string& path)
{
    const std::string bytes = readWholeFile(path);
    std::map<uint32_t, std::string> digests;
    // An entry is a 4-byte hash, a 4-byte length and then the digest itself, so a length of 32
    // moves the position on by 40. A repeated hash overwrites the earlier entry and makes the map
    // smaller than the number of entries.
    for (size_t at = 0; at + 8 <= bytes.size();) {
        uint32_t hash = 0, length = 0;
        std::memcpy(&hash, bytes.data() + at, 4);
        std::memcpy(&length, bytes.data() + at + 4, 4);
        digests[hash] = bytes.substr(at + 8, length);
        at += 8 + length;
    }
    return digests;
}

class PacktoolUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The launcher script differs between the folders, v1 against v2, yet the tests expect it
        // to be reported and left out of the update.
        for (const char* folder : {"old/", "new/"}) {
            dir.write(std::string(folder) + "data/same.bin", "unchanged");
            dir.write(std::string(folder) + "script/launcher.lua", folder == std::string("old/") ? "v1" : "v2");
        }
        // This replacement grows from 100 to 160 bytes, while p.png below stays at 40 bytes and
        // differs only in content, so comparing sizes alone would miss it.
        dir.write("old/data/changed.bin", std::string(100, 'a'));
        dir.write("new/data/changed.bin", std::string(160, 'b'));
        dir.write("old/map/2/p.png", std::string(40, 'p'));
        dir.write("new/map/2/p.png", std::string(40, 'q'));
        dir.write("old/data/removed.bin", "gone");
        dir.write("new/data/added.bin", "brand new");
    }
    // Runs before dir is destroyed, so the managers are gone before the folder they were opened
    // on.
    void TearDown() override
    {
        CAssetsFileMgr::destroyInstance();
        CAssetsTagMgr::destroyInstance();
    }

    testsupport::TempDir dir;
};

TEST_F(PacktoolUpdateTest, UpdateHoldsNewAndChangedFilesInTheInstallerFormat)
{
    const auto update = runPacktool({"update", dir.str() + "old", dir.str() + "new", dir.str() + "update",
                                     "--subpack", "map/2/=2"});
    ASSERT_EQ(update.exitCode, 0) << update.output;
    // The new file is added.bin; the two changed ones are changed.bin and p.png. The launcher
    // script is not counted although it changed, nor is the removed file.
    EXPECT_NE(update.output.find("update of 3 files (1 new, 2 changed"), std::string::npos) << update.output;
    EXPECT_NE(update.output.find("not in the update: script/launcher.lua"), std::string::npos);
    EXPECT_NE(update.output.find("removed in the new folder, kept in the packs: data/removed.bin"), std::string::npos);

    const std::string pack = readWholeFile(dir.file("update/pack_update.bin"));
    const auto records = readUpdateRecords(dir.str() + "update/pack_update_record.bin");
    const auto digests = readUpdateDigests(dir.str() + "update/pack_update_md5.bin");
    std::map<std::string, uint32_t> tags;
    for (const UpdateRecord& record : records) {
        SCOPED_TRACE(record.key);
        FILE_HEADER header;
        // Stops the test before the copy below could read past the end of the pack.
        ASSERT_LE(record.header.pos + sizeof header, pack.size());
        std::memcpy(&header, pack.data() + record.header.pos, sizeof header);
        EXPECT_EQ(record.header.hashCode, assets::hashCode(record.key));
        EXPECT_EQ(header.hashCode, record.header.hashCode);
        EXPECT_EQ(header.sectionCount, 0u);
        EXPECT_EQ(header.tag, record.header.tag);
        const std::string data = pack.substr(record.header.pos + sizeof header, header.totalSize);
        // Keys carry a leading # that the folder does not have: #data/added.bin is compared with
        // new/data/added.bin.
        EXPECT_EQ(data, readWholeFile(dir.file("new/" + record.key.substr(1))));
        // The digest covers the file's data without its FILE_HEADER; a hash absent from the digest
        // file makes at() throw, which fails the test.
        EXPECT_EQ(digests.at(header.hashCode), CMd5Util::GetMd5CodeByString(data));
        tags[record.key] = record.header.tag;
    }
    EXPECT_EQ(tags, (std::map<std::string, uint32_t>{{"#data/added.bin", 1}, {"#data/changed.bin", 1}, {"#map/2/p.png", 2}}));
    EXPECT_EQ(digests.size(), 3u);
}

TEST_F(PacktoolUpdateTest, UpdateInstallsIntoPacksBuiltFromTheOldFolder)
{
    // Build and update get the same subpack rule, so p.png belongs to pack 2 in both.
    ASSERT_EQ(runPacktool({"build", dir.str() + "old", dir.str() + "storage", "--subpack", "map/2/=2"}).exitCode, 0);
    ASSERT_EQ(runPacktool({"update", dir.str() + "old", dir.str() + "new", dir.str() + "update", "--subpack", "map/2/=2"})
                  .exitCode,
              0);
    CAssetsFileMgr& mgr = CAssetsFileMgr::instance();
    ASSERT_TRUE(mgr.init(dir.str() + "storage/"));
    // The size list is loaded before the first update and closed after the last one, ahead of the
    // second init.
    ASSERT_TRUE(mgr.loadSizeListData());
    const std::string pack = readWholeFile(dir.file("update/pack_update.bin"));
    for (const UpdateRecord& record : readUpdateRecords(dir.str() + "update/pack_update_record.bin")) {
        FILE_HEADER header;
        std::memcpy(&header, pack.data() + record.header.pos, sizeof header);
        // The file's bytes start right behind its header in the update pack.
        const auto* data = reinterpret_cast<const unsigned char*>(pack.data() + record.header.pos + sizeof header);
        EXPECT_TRUE(mgr.updateFileData(header, data, record.key)) << record.key;
    }
    ASSERT_TRUE(mgr.closeSizeListData());
    ASSERT_TRUE(mgr.init(dir.str() + "storage/"));
    for (const char* name : {"data/same.bin", "data/changed.bin", "data/added.bin", "map/2/p.png", "data/removed.bin"}) {
        unsigned size = 0;
        const auto bytes = mgr.readFileData("#" + std::string(name), size, false);
        ASSERT_NE(bytes, nullptr) << name;
        // An update does not delete: removed.bin must still be readable with its old content,
        // while the other names must match the new folder.
        const std::string folder = std::string(name) == "data/removed.bin" ? "old/" : "new/";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.get()), size), readWholeFile(dir.file(folder + name)))
            << name;
    }
    const auto verify = runPacktool({"verify", dir.str() + "storage"});
    EXPECT_EQ(verify.exitCode, 1) << verify.output; // pack 2 was rewritten: its download checksum is stale
    EXPECT_NE(verify.output.find("pack_assets_002.bin: checksum"), std::string::npos) << verify.output;
    // Keys start with #, so this shows that no single file is reported and the failure is about
    // the whole pack's checksum.
    EXPECT_EQ(verify.output.find("problem: #"), std::string::npos) << verify.output;
}

TEST_F(PacktoolUpdateTest, NoChangesGiveAnEmptyUpdate)
{
    // The same folder serves as both sides; with nothing to record, the three files hold no bytes
    // at all, not even a preamble.
    const auto update = runPacktool({"update", dir.str() + "old", dir.str() + "old", dir.str() + "update"});
    ASSERT_EQ(update.exitCode, 0) << update.output;
    for (const char* name : {"pack_update.bin", "pack_update_record.bin", "pack_update_md5.bin"})
        EXPECT_EQ(readWholeFile(dir.file(std::string("update/") + name)), "") << name;
}

} // namespace

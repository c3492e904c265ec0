/*
 * Checks the manager that finds, reads, adds and rewrites files stored in numbered packs, using a
 * small pack set written to a temporary folder. Most tests write the storage, start the manager
 * with init() and then compare its answers with the known contents. Several start it a second
 * time, which shows whether a change reached the index files on disk or lived in memory alone.
 * Refusals are checked through return values, captured log lines and, where it matters, the
 * unchanged bytes of the files.
 */
#include "PackFixture.h"

#include "GameRes/AssetsFileMgr.h"
#include "GameRes/AssetsPackSetWriter.h"
#include "GameRes/AssetsTagMgr.h"
#include "engine/base/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using packfixture::pattern;
using packfixture::StoredFile;

namespace {

// The manager is reached through a process-wide instance, so state would leak from one test to the
// next if teardown did not destroy it along with the tag manager.
class AssetsFileMgrTest : public ::testing::Test {
protected:
    // The trailing slash matters: file() and the damage functions append file names to this string
    // directly.
    void SetUp() override { folder = dir.str() + "assets/"; }
    void TearDown() override
    {
        CAssetsFileMgr::destroyInstance();
        CAssetsTagMgr::destroyInstance();
    }

    // Pack 1 holds the common files, pack 2 (downloaded later unless present) a map and an effect.
    void writeStorage(const std::vector<int>& present = {1})
    {
        // An entry holds the pack number, the path prefix and the prefix to use instead while the
        // pack is absent. "effect/big/fire.plist" can fall back to "effect/small/fire.plist"; the
        // map has no substitute.
        assets::SubPackTable table;
        table["map/2/"] = {2, "map/2/", ""};
        table["effect/big/"] = {2, "effect/big/", "effect/small/"};
        // Files without a number go to pack 1. The index lists the files of pack 2 even when that
        // pack is not among the present ones, so the manager knows of files it cannot read yet.
        packfixture::writePackSet(folder,
                                  {{"#data/a.bin", pattern(100, 1)},
                                   {"#data/b.txt", "hello"},
                                   {"#x.bin", pattern(10, 2)},
                                   {"#sound/bgm.mp3", pattern(30, 3)},
                                   {"#script/launcher.lua", "print('x')"},
                                   {"#effect/small/fire.plist", "small"},
                                   {"#map/2/pic.png", pattern(40, 4), 2},
                                   {"#effect/big/fire.plist", "big", 2}},
                                  table, present);
    }

    std::string read(const std::string& key, bool text = false)
    {
        // The string is built from the reported size, so zero bytes in binary content survive.
        // "<null>" keeps a refused read apart from an empty file.
        unsigned size = 0;
        auto bytes = mgr().readFileData(key, size, text);
        return bytes ? std::string(reinterpret_cast<char*>(bytes.get()), size) : std::string("<null>");
    }

    CAssetsFileMgr& mgr() { return CAssetsFileMgr::instance(); }
    std::string file(const char* name) const { return folder + name; }

    testsupport::TempDir dir;
    std::string folder;
};

TEST_F(AssetsFileMgrTest, KeysFollowThePathRules)
{
    writeStorage();
    ASSERT_TRUE(mgr().init(folder));
    struct Case {
        const char* path;
        const char* key;
    };
    // A key is the path with forward slashes, parent references resolved, the leading "assets/"
    // removed and '#' put in front. "assets/a/b/../../x.bin" loses b, then a, and becomes
    // "#x.bin". An empty key means that the file is not served from the packs. Letter case stays
    // as the caller wrote it, although the lookup ignores it: "#DATA/A.BIN" finds the entry stored
    // in lower case.
    const Case cases[] = {
        {"assets/data/a.bin", "#data/a.bin"},
        {"data/a.bin", "#data/a.bin"},
        {"assets\\data\\a.bin", "#data/a.bin"},
        {"assets/DATA/A.BIN", "#DATA/A.BIN"},
        {"#data/a.bin", "#data/a.bin"},
        {"assets/map/../data/a.bin", "#data/a.bin"},
        {"assets/a/b/../../x.bin", "#x.bin"},
        {"a/../x.bin", ""}, // no folder before the parent reference
        {"../x.bin", ""},
        {"assets/sound/bgm.mp3", ""}, // stored, but never served from the packs
        {"assets/script/launcher.lua", ""},
        {"assets/data/missing.bin", ""},
        {"assets/map/2/pic.png", ""}, // its pack is not present
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mgr().getAssetsKey(c.path), c.key) << c.path;
}

TEST_F(AssetsFileMgrTest, TagsOfStoredFiles)
{
    writeStorage();
    EXPECT_EQ(mgr().getAssetsTag("assets/data/a.bin"), -1); // before the start nothing is packed
    ASSERT_TRUE(mgr().init(folder));
    EXPECT_EQ(mgr().getAssetsTag("assets/data/a.bin"), 1);
    // The tag comes from the index, so it is 2 although pack 2 is not open. Likewise the music
    // below has a tag although getAssetsKey gives no key for it.
    EXPECT_EQ(mgr().getAssetsTag("assets/x/../map/2/pic.png"), 2);
    EXPECT_EQ(mgr().getAssetsTag("assets/sound/bgm.mp3"), 1);
    EXPECT_EQ(mgr().getAssetsTag("assets/data/missing.bin"), -1);
    // Unlike the tag, existence requires the file's pack to be open.
    EXPECT_FALSE(mgr().isFileInfoExist("#map/2/pic.png"));
    EXPECT_TRUE(mgr().isFileInfoExist("#DATA/A.BIN"));
}

TEST_F(AssetsFileMgrTest, ReadsByKeyHashOrRecord)
{
    writeStorage();
    ASSERT_TRUE(mgr().init(folder));
    EXPECT_EQ(read("#data/a.bin"), pattern(100, 1));
    unsigned size = 0;
    // A text read puts a zero after the content without counting it: the size is 5 for "hello",
    // yet the buffer can be compared as a C string.
    auto text = mgr().readFileData(assets::hashCode("#data/b.txt"), size, true);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(size, 5u);
    EXPECT_STREQ(reinterpret_cast<char*>(text.get()), "hello");
    FILE_INFO info;
    mgr().getFileInfo("#x.bin", info);
    EXPECT_EQ(info.key, "#x.bin");
    auto byRecord = mgr().readFileData(info, size, false);
    ASSERT_NE(byRecord, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(byRecord.get()), size), pattern(10, 2));

    // Two different refusals follow: a file that is indexed but whose pack is absent, and a file
    // the index does not know, for which the tag is 0.
    engine::LogCapture log;
    EXPECT_EQ(read("#map/2/pic.png"), "<null>");
    EXPECT_TRUE(log.contains("<CAssetsFileMgr ERROR readFileData> assetsFilePrt is nullptr"));
    EXPECT_EQ(read("#data/unknown.bin"), "<null>");
    EXPECT_TRUE(log.contains("<CAssetsFileMgr ERROR>getAssetsFile assets_file_tag is 0"));
    // The record is filled with recognisable values to show that a failed lookup leaves the
    // caller's data alone instead of clearing it.
    FILE_INFO untouched{1, 2, 3, "k"};
    mgr().getFileInfo("#data/unknown.bin", untouched);
    EXPECT_EQ(untouched.key, "k");
}

TEST_F(AssetsFileMgrTest, ReadsIntoTheCallersBufferGiveTheSameBytesAndTheSameRefusals)
{
    writeStorage();
    ASSERT_TRUE(mgr().init(folder));
    // It starts with 3 bytes, must grow to 100 for the first file and shrink to 5 for the second,
    // so leftovers from an earlier read would show.
    std::vector<unsigned char> data(3, 'x');
    ASSERT_TRUE(mgr().readFileInto("#data/a.bin", data));
    EXPECT_EQ(std::string(data.begin(), data.end()), pattern(100, 1));
    ASSERT_TRUE(mgr().readFileInto("#data/b.txt", data));
    EXPECT_EQ(std::string(data.begin(), data.end()), "hello") << "the buffer is resized to the file";

    engine::LogCapture log;
    EXPECT_FALSE(mgr().readFileInto("#map/2/pic.png", data));
    EXPECT_TRUE(log.contains("<CAssetsFileMgr ERROR readFileData> assetsFilePrt is nullptr"));
    EXPECT_FALSE(mgr().readFileInto("#data/unknown.bin", data));
    EXPECT_TRUE(log.contains("<CAssetsFileMgr ERROR>getAssetsFile assets_file_tag is 0"));
}

TEST_F(AssetsFileMgrTest, EachStartStepThatFailsLeavesTheManagerUninitialised)
{
    struct Case {
        const char* name;
        // The damage functions capture nothing, which lets the lambdas below convert to this plain
        // function pointer.
        void (*damage)(const std::string& folder);
        std::vector<const char*> logs;
    };
    // The cases follow the order of the start: records, tag list with its packs, then the sub-pack
    // table. The cut record file keeps 20 + 11 + 20 + 5 = 56 bytes: a complete entry made of a
    // 20-byte fixed part and an 11-character key, then the fixed part of the next and 5 characters
    // of its key.
    const Case cases[] = {
        {"no record file", [](const std::string& f) { std::filesystem::remove(f + "pack_record.bin"); },
         {"<CAssetsFileMgr ERROR>loadRecordData failed"}},
        {"record file cut in a key",
         [](const std::string& f) { std::filesystem::resize_file(f + "pack_record.bin", 20 + 11 + 20 + 5); },
         {"<CAssetsFileMgr ERROR>loadRecordData failed"}},
        {"no tag list", [](const std::string& f) { std::filesystem::remove(f + "pack_taglist.bin"); },
         {"<CAssetsFileMgr ERROR>loadTagData failed"}},
        {"a listed pack missing", [](const std::string& f) { std::filesystem::remove(f + "pack_assets_001.bin"); },
         {"<CAssetsFile>init error: 1,", "<CAssetsFileMgr ERROR>loadTagData failed"}},
        {"no sub-pack table", [](const std::string& f) { std::filesystem::remove(f + "pack_subpack.bin"); },
         {"<CAssetsFileMgr ERROR>AssetsTagMgr init failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left the storage damaged, so it is rebuilt from nothing.
        std::filesystem::remove_all(folder);
        writeStorage();
        // A successful start comes first, so the failing one also has to drop an index that was
        // already loaded. Otherwise the key lookup at the end would still answer from it.
        ASSERT_TRUE(mgr().init(folder));
        c.damage(folder);
        engine::LogCapture log;
        EXPECT_FALSE(mgr().init(folder));
        for (const char* line : c.logs)
            EXPECT_TRUE(log.contains(line)) << line;
        EXPECT_FALSE(mgr().getInitState());
        EXPECT_TRUE(log.contains("<CAssetsFileMgr ERROR>no init"));
        EXPECT_EQ(mgr().getAssetsKey("assets/data/a.bin"), "");
    }
}

TEST_F(AssetsFileMgrTest, WithoutAStorageFolderNothingIsOpened)
{
    // Index files in the current folder must not be taken for the storage's.
    const auto previous = std::filesystem::current_path();
    writeStorage();
    std::filesystem::current_path(folder);
    engine::LogCapture log;
    const bool started = mgr().init();
    // The working directory belongs to the whole process, so it is put back before the checks and
    // before the temporary folder is removed.
    std::filesystem::current_path(previous);
    EXPECT_FALSE(started);
    EXPECT_TRUE(log.contains("<CAssetsFileMgr ERROR>loadRecordData failed"));
}

TEST_F(AssetsFileMgrTest, RecordFileWithAShortTailStillStarts)
{
    writeStorage();
    std::FILE* record = std::fopen(file("pack_record.bin").c_str(), "ab");
    // Twenty bytes cover the fixed part of an entry but leave nothing for a key. Such a tail is
    // ignored, whereas a cut inside a key makes the start fail.
    std::fwrite(std::string(20, 'z').data(), 1, 20, record);
    std::fclose(record);
    ASSERT_TRUE(mgr().init(folder));
    EXPECT_EQ(read("#data/a.bin"), pattern(100, 1));
}

TEST_F(AssetsFileMgrTest, AddedFilesGoToPackOneAndSurviveARestart)
{
    writeStorage();
    engine::LogCapture log;
    FILE_HEADER header = packfixture::singleSection("#data/new.bin", 64);
    const std::string content = pattern(64, 5);
    const auto* data = reinterpret_cast<const unsigned char*>(content.data());
    // Before init() there is no open pack to append to, so the same call that succeeds below is
    // refused here.
    EXPECT_FALSE(mgr().addFileData(header, data, "#data/new.bin"));
    EXPECT_TRUE(log.contains("<CAssetsFileMgr ERROR>no init"));

    ASSERT_TRUE(mgr().init(folder));
    // Additions are appended, so the pack's length before the call is the offset the new file must
    // get. addFileData reports it by setting pos in the caller's header.
    const auto packLength = std::filesystem::file_size(file("pack_assets_001.bin"));
    ASSERT_TRUE(mgr().addFileData(header, data, "#data/new.bin"));
    EXPECT_EQ(header.pos, packLength);
    EXPECT_TRUE(log.contains("<CAssetsFileMgr addFileData>#data/new.bin"));
    // The index in memory is updated at once; no restart is needed to find the file.
    EXPECT_EQ(mgr().getAssetsKey("assets/data/new.bin"), "#data/new.bin");

    // A fresh copy of a known file replaces its index entry.
    FILE_HEADER replacement = packfixture::singleSection("#data/a.bin", 64);
    ASSERT_TRUE(mgr().addFileData(replacement, data, "#data/a.bin"));

    // Starting again rereads the files on disk, so the checks below prove that both additions were
    // recorded there.
    ASSERT_TRUE(mgr().init(folder));
    EXPECT_EQ(read("#data/new.bin"), content);
    EXPECT_EQ(read("#data/a.bin"), content);
    FILE_INFO info;
    mgr().getFileInfo("#data/a.bin", info);
    // The entry points to the appended 64-byte copy and no longer to the 100 bytes stored first.
    EXPECT_EQ(info.offset, replacement.pos);
}

TEST_F(AssetsFileMgrTest, AdditionsThatWouldBreakTheIndexAreRefused)
{
    writeStorage();
    ASSERT_TRUE(mgr().init(folder));
    // This copy of the record file shows later that the refused additions wrote nothing to it.
    const std::string recordBefore = packfixture::readPack(file("pack_record.bin"));
    const std::string content = pattern(8, 6);
    const auto* data = reinterpret_cast<const unsigned char*>(content.data());
    engine::LogCapture log;
    // The header is built for "#data/other.bin" but passed with the key "#data/new.bin", so its
    // hash does not belong to the key.
    FILE_HEADER wrongHash = packfixture::singleSection("#data/other.bin", 8);
    EXPECT_FALSE(mgr().addFileData(wrongHash, data, "#data/new.bin"));
    // '#' and 510 letters make a key of 511 characters, which is too long to be accepted. Its hash
    // is right, so the length alone causes the refusal.
    const std::string longKey = "#" + std::string(510, 'k');
    FILE_HEADER tooLong = packfixture::singleSection(longKey, 8);
    EXPECT_FALSE(mgr().addFileData(tooLong, data, longKey));
    EXPECT_EQ(log.count("<CAssetsFileMgr ERROR>addFileData bad key:"), 2u);
    EXPECT_EQ(packfixture::readPack(file("pack_record.bin")), recordBefore);

    // A record that cannot be written fails the addition and leaves the table as it was.
    std::filesystem::remove(file("pack_record.bin"));
    // A directory in the place of the record file cannot be opened for writing, which forces the
    // failure after the key checks have passed.
    std::filesystem::create_directory(file("pack_record.bin"));
    FILE_HEADER header = packfixture::singleSection("#data/new.bin", 8);
    EXPECT_FALSE(mgr().addFileData(header, data, "#data/new.bin"));
    EXPECT_TRUE(log.contains("<CAssetsFileMgr ERROR>addFileData record not written:#data/new.bin"));
    EXPECT_EQ(mgr().getAssetsKey("data/new.bin"), "");
}

TEST_F(AssetsFileMgrTest, WithoutPackOneNothingCanBeAdded)
{
    assets::SubPackTable none;
    // Pack 2 alone is present. The start succeeds with it, but additions go to pack 1 and are not
    // diverted to another open pack.
    packfixture::writePackSet(folder, {{"#a.bin", "a", 1}, {"#b.bin", "b", 2}}, none, {2});
    ASSERT_TRUE(mgr().init(folder));
    FILE_HEADER header = packfixture::singleSection("#c.bin", 1);
    engine::LogCapture log;
    EXPECT_FALSE(mgr().addFileData(header, reinterpret_cast<const unsigned char*>("c"), "#c.bin"));
    EXPECT_TRUE(log.contains("<CAssetsFileMgr ERROR>addFileData assetsFilePrt is nullptr"));
}

TEST_F(AssetsFileMgrTest, UpdatesRewriteInPlaceWhenTheSizeListAgrees)
{
    writeStorage();
    ASSERT_TRUE(mgr().init(folder));
    const auto packLength = std::filesystem::file_size(file("pack_assets_001.bin"));
    // The 80 new bytes fit where 100 were stored, so the pack must keep its length; an appended
    // copy would make it longer.
    const std::string content = pattern(80, 7);
    FILE_HEADER header = packfixture::singleSection("#data/a.bin", 80);
    ASSERT_TRUE(mgr().updateFileData(header, reinterpret_cast<const unsigned char*>(content.data()), "#data/a.bin"));
    EXPECT_EQ(std::filesystem::file_size(file("pack_assets_001.bin")), packLength);
    EXPECT_EQ(read("#data/a.bin"), content);
    // Closing writes the changed size to disk. Without it the size list would still say 100 after
    // the restart and disagree with the 80 bytes stored.
    ASSERT_TRUE(mgr().closeSizeListData());

    // The size list now expects 80 bytes: a second rewrite in place is accepted after a restart.
    ASSERT_TRUE(mgr().init(folder));
    ASSERT_TRUE(mgr().loadSizeListData());
    // 90 bytes are more than the 80 stored now but fewer than the 100 the file had at first.
    const std::string again = pattern(90, 8);
    FILE_HEADER second = packfixture::singleSection("#data/a.bin", 90);
    ASSERT_TRUE(mgr().updateFileData(second, reinterpret_cast<const unsigned char*>(again.data()), "#data/a.bin"));
    EXPECT_EQ(read("#data/a.bin"), again);
}

TEST_F(AssetsFileMgrTest, UpdateRefusedWhenTheSizeListDisagrees)
{
    writeStorage();
    // The size list claims 99 bytes for the 100 stored.
    std::FILE* sizes = std::fopen(file("pack_sizelist.bin").c_str(), "r+b");
    // An entry is the key's hash followed by the size, 8 bytes in all. Opening with "r+b"
    // overwrites the first entry and leaves the rest of the list as it was.
    const uint32_t entry[2] = {assets::hashCode("#data/a.bin"), 99};
    std::fwrite(entry, sizeof entry, 1, sizes);
    std::fclose(sizes);
    ASSERT_TRUE(mgr().init(folder));
    const std::string packBefore = packfixture::readPack(file("pack_assets_001.bin"));
    const std::string content = pattern(50, 9);
    FILE_HEADER header = packfixture::singleSection("#data/a.bin", 50);
    EXPECT_FALSE(mgr().updateFileData(header, reinterpret_cast<const unsigned char*>(content.data()), "#data/a.bin"));
    // The refusal comes before any write: the pack is the same byte for byte and the old content
    // can still be read.
    EXPECT_EQ(packfixture::readPack(file("pack_assets_001.bin")), packBefore);
    EXPECT_EQ(read("#data/a.bin"), pattern(100, 1));
}

TEST_F(AssetsFileMgrTest, UpdatesOfUnknownFilesOrMissingPacksAppendToPackOne)
{
    writeStorage();
    ASSERT_TRUE(mgr().init(folder));
    const std::string content = pattern(33, 10);
    const auto* data = reinterpret_cast<const unsigned char*>(content.data());
    // The index has no entry for this key, so there is nothing to rewrite and the update acts as
    // an addition.
    FILE_HEADER fresh = packfixture::singleSection("#data/fresh.bin", 33);
    ASSERT_TRUE(mgr().updateFileData(fresh, data, "#data/fresh.bin"));
    EXPECT_EQ(read("#data/fresh.bin"), content);

    // The header names pack 2, which is not open. The file moves to pack 1 instead: its tag
    // changes from 2 to 1 and it becomes readable.
    FILE_HEADER inMissingPack = packfixture::singleSection("#map/2/pic.png", 33, 2);
    ASSERT_TRUE(mgr().updateFileData(inMissingPack, data, "#map/2/pic.png"));
    EXPECT_EQ(mgr().getAssetsTag("assets/map/2/pic.png"), 1);
    EXPECT_EQ(read("#map/2/pic.png"), content);
}

TEST_F(AssetsFileMgrTest, SizeListChangesAreWrittenBackAtTheirOffsets)
{
    writeStorage();
    ASSERT_TRUE(mgr().init(folder));
    EXPECT_TRUE(mgr().closeSizeListData()); // nothing loaded: nothing to do
    // The list must be loaded before sizes are set, because setFileSize changes the copy in memory
    // and closeSizeListData writes it back.
    ASSERT_TRUE(mgr().loadSizeListData());
    mgr().setFileSize(assets::hashCode("#data/b.txt"), 777);
    mgr().setFileSize(0x12345678, 1); // not listed: ignored
    const std::string before = packfixture::readPack(file("pack_sizelist.bin"));
    ASSERT_TRUE(mgr().closeSizeListData());
    const std::string after = packfixture::readPack(file("pack_sizelist.bin"));
    // Equal length shows that entries were overwritten where they stood and that the unlisted hash
    // added none.
    ASSERT_EQ(after.size(), before.size());
    const assets::SizeList list =
        assets::parseSizeList(reinterpret_cast<const uint8_t*>(after.data()), after.size());
    EXPECT_EQ(list.at(assets::hashCode("#data/b.txt")).size, 777u);
    // The neighbouring entry keeps its size, so the write went to the right offset.
    EXPECT_EQ(list.at(assets::hashCode("#data/a.bin")).size, 100u);

    std::filesystem::remove(file("pack_sizelist.bin"));
    EXPECT_FALSE(mgr().loadSizeListData());
}

TEST_F(AssetsFileMgrTest, DownloadedPacksAreAddedAndRecorded)
{
    writeStorage();
    ASSERT_TRUE(mgr().init(folder));
    EXPECT_EQ(mgr().getNextDownloadAssetsTag(), 2);
    int count = 0;
    // The list holds the packs still to be fetched, and count receives their number.
    EXPECT_EQ(mgr().getAllDownloadAssetsTag(count), std::vector<int>{2});
    EXPECT_EQ(count, 1);
    // While pack 2 is absent, the effect is served from its substitute in pack 1.
    EXPECT_EQ(mgr().getAssetsSecondKey("assets/effect/big/fire.plist"), "#effect/small/fire.plist");

    EXPECT_FALSE(mgr().addAssetsFile(3));
    // The file of pack 2 already lies in the folder but is not in the tag list, just as after a
    // finished download. Pack 3 has no such file, so the call above is refused.
    ASSERT_TRUE(mgr().addAssetsFile(2));
    EXPECT_EQ(mgr().getNextDownloadAssetsTag(), 0);
    EXPECT_TRUE(mgr().getAllDownloadAssetsTag(count).empty());
    EXPECT_LE(count, 0);
    EXPECT_EQ(read("#map/2/pic.png"), pattern(40, 4));
    // With the real file available no substitute is needed, and the path comes back exactly as it
    // was passed, not as a key.
    EXPECT_EQ(mgr().getAssetsSecondKey("assets/effect/big/fire.plist"), "assets/effect/big/fire.plist");

    // The tag list remembers it: the next start opens pack 2 too.
    ASSERT_TRUE(mgr().init(folder));
    EXPECT_EQ(mgr().getAssetsKey("assets/map/2/pic.png"), "#map/2/pic.png");
}

TEST_F(AssetsFileMgrTest, MoreMissingPacksThanExpectedAreReported)
{
    assets::SubPackTable none;
    packfixture::writePackSet(folder, {{"#a.bin", "a", 1}, {"#b.bin", "b", 2}, {"#c.bin", "c", 3}}, none);
    // Packs 1 and 9 open with a maximum tag of 3: one pack should be missing, yet 2 and 3 are.
    std::filesystem::copy_file(file("pack_assets_003.bin"), file("pack_assets_009.bin"));
    // The list gives a maximum tag of 3 and two open packs, so 3 - 2 = 1 pack is expected to be
    // missing. Pack 9 lies beyond the maximum, which makes that number too small.
    const assets::Bytes tags = assets::encodeTagList({3, {1, 9}});
    std::FILE* list = std::fopen(file("pack_taglist.bin").c_str(), "wb");
    std::fwrite(tags.data(), 1, tags.size(), list);
    std::fclose(list);
    ASSERT_TRUE(mgr().init(folder));
    engine::LogCapture log;
    int count = 0;
    // The result stops at the expected count: pack 2 is returned, pack 3 is left out and the
    // mismatch is logged.
    EXPECT_EQ(mgr().getAllDownloadAssetsTag(count), std::vector<int>{2});
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(log.contains("<CAssetsFileMgr ERROR>getAllDownloadAssetsTag"));
    EXPECT_EQ(mgr().getNextDownloadAssetsTag(), 2);
}

TEST_F(AssetsFileMgrTest, SubPackChecksumsAreReadOnceTheFileIsThere)
{
    assets::SubPackTable none;
    packfixture::writePackSet(folder, {{"#a.bin", "a", 1}, {"#b.bin", "b", 2}, {"#c.bin", "cc", 3}}, none, {1});
    // The checksum file is kept aside and put back later, to act as a file that arrives after the
    // start.
    const std::string saved = packfixture::readPack(file("pack_subpackMd5.bin"));
    std::filesystem::remove(file("pack_subpackMd5.bin"));
    ASSERT_TRUE(mgr().init(folder));
    // Without the file the answer is empty, but that failure is not remembered: the same question
    // succeeds below without another init().
    EXPECT_EQ(mgr().getAssetsPackMd5(2), "");
    std::FILE* md5 = std::fopen(file("pack_subpackMd5.bin").c_str(), "wb");
    std::fwrite(saved.data(), 1, saved.size(), md5);
    std::fclose(md5);
    EXPECT_EQ(mgr().getAssetsPackMd5(2), assets::fileMd5(file("pack_assets_002.bin")));
    EXPECT_EQ(mgr().getAssetsPackMd5(3), assets::fileMd5(file("pack_assets_003.bin")));
    // Neither pack 1 nor the unknown pack 4 has a checksum in the list, and both give an empty
    // string instead of an error.
    EXPECT_EQ(mgr().getAssetsPackMd5(1), "");
    EXPECT_EQ(mgr().getAssetsPackMd5(4), "");
}

TEST_F(AssetsFileMgrTest, SubstitutesStandInForMissingSubPacks)
{
    writeStorage();
    ASSERT_TRUE(mgr().init(folder));
    struct Case {
        const char* path;
        const char* second;
    };
    // The matching prefix is swapped and the rest of the path kept: "effect/big/" becomes
    // "effect/small/" in front of "fire.plist", and '#' is added. The result is returned if that
    // file is stored in an open pack; otherwise the answer is empty.
    const Case cases[] = {
        {"assets/effect/big/fire.plist", "#effect/small/fire.plist"},
        {"assets\\effect\\big\\fire.plist", "#effect/small/fire.plist"},
        {"assets/effect/big/smoke.plist", ""}, // the substitute is not stored either
        {"assets/map/2/pic.png", ""},          // its entry has no substitute
        {"assets/data/a.bin", ""},             // no sub-pack entry at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(mgr().getAssetsSecondKey(c.path), c.second) << c.path;
}

} // namespace

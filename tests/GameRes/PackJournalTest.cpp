/*
 * Checks that an interrupted change to a pack folder is either undone or leaves whole files
 * behind. Most tests go through cutChange, which keeps bytes in a journal, makes the change and
 * then has the rollback fail, so that the journal stays on disk as after a power cut. The test may
 * then damage the pack or the journal further before it starts recovery, directly or through
 * CAssetsFileMgr's init, and compares the files with what they should hold. The last test instead
 * breaks the pack set writer at one step after another.
 */
#include "PackFaultInjector.h"
#include "PackFixture.h"

#include "FrameWork/FW_Util/Md5Util.h"
#include "GameRes/AssetsFileMgr.h"
#include "GameRes/AssetsPackSetWriter.h"
#include "GameRes/AssetsTagMgr.h"
#include "GameRes/PackJournal.h"
#include "engine/base/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using packfault::Fault;
using packfault::FaultInjector;
using packfixture::pattern;
using testsupport::readWholeFile;

namespace {

class PackJournalTest : public ::testing::Test {
protected:
    void SetUp() override { folder = dir.str(); }
    // The managers are singletons, so they are destroyed here to keep one test's folder from
    // reaching the next.
    void TearDown() override
    {
        CAssetsFileMgr::destroyInstance();
        CAssetsTagMgr::destroyInstance();
    }

    // Joins without a separator, so folder has to end in one.
    std::string path(const std::string& name) const { return folder + name; }
    void write(const std::string& name, const std::string& bytes) const { dir.write(name, bytes); }
    // Overwrites in place, as a change does.
    void patch(const std::string& name, size_t at, const std::string& bytes) const
    {
        // Opening for both reading and writing keeps the rest of the file and fails if it does not
        // exist, where a plain output stream would empty it.
        std::fstream file(path(name), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(std::streamoff(at));
        file.write(bytes.data(), std::streamsize(bytes.size()));
    }
    // A journal for a change to the file that the power cut before it could finish.
    void cutChange(const std::string& name, const std::function<void()>& change)
    {
        FaultInjector faulty(Fault::None, 0);
        assets::PackJournal journal(folder);
        // The kept range takes in offsets 12 to 18, where the tests write the seven bytes of
        // "garbage".
        ASSERT_TRUE(journal.keepBytes(name, 10, 20));
        ASSERT_TRUE(journal.begin());
        change();
        // Set up only after the change, so that the cut hits the rollback at its first step. The
        // rollback must report failure, and the journal is then still there for the next start.
        FaultInjector power(Fault::PowerCut, 1);
        EXPECT_FALSE(journal.rollBack());
    }

    testsupport::TempDir dir;
    std::string folder;
};

TEST_F(PackJournalTest, ACutChangeIsUndoneAtTheNextStart)
{
    const std::string old = pattern(64, 1);
    write("pack_assets_001.bin", old);
    cutChange("pack_assets_001.bin", [&] {
        // Two kinds of damage: bytes overwritten inside the kept range, and 11 bytes added at the
        // end. Recovery has to put back the first and cut the file from 75 bytes to 64 again.
        patch("pack_assets_001.bin", 12, "garbage");
        std::ofstream(path("pack_assets_001.bin"), std::ios::app | std::ios::binary) << "a torn tail";
    });
    ASSERT_TRUE(fs::exists(path(assets::kJournalFile)));
    engine::LogCapture log;
    EXPECT_TRUE(assets::recoverPackFolder(folder));
    EXPECT_EQ(readWholeFile(path("pack_assets_001.bin")), old);
    EXPECT_FALSE(fs::exists(path(assets::kJournalFile)));
    EXPECT_TRUE(log.contains("was undone"));
}

TEST_F(PackJournalTest, AFileReplacedSinceIsLeftAsItIs)
{
    write("pack_assets_001.bin", pattern(64, 1));
    cutChange("pack_assets_001.bin", [&] { patch("pack_assets_001.bin", 12, "garbage"); });
    // A fresh installation puts a new copy in its place.
    const std::string fresh = pattern(80, 2);
    write("fresh.bin", fresh);
    // The rename puts a different file of 80 bytes under the journalled name. Writing the kept
    // bytes into it would spoil a good copy, so recovery has to succeed without touching it and
    // still remove the journal.
    fs::rename(path("fresh.bin"), path("pack_assets_001.bin"));
    EXPECT_TRUE(assets::recoverPackFolder(folder));
    EXPECT_EQ(readWholeFile(path("pack_assets_001.bin")), fresh);
    EXPECT_FALSE(fs::exists(path(assets::kJournalFile)));
}

TEST_F(PackJournalTest, AJournalThatIsNotWholeChangesNothingAndGoes)
{
    const std::string old = pattern(64, 1);
    write("pack_assets_001.bin", old);
    cutChange("pack_assets_001.bin", [] {});
    std::string journal = readWholeFile(path(assets::kJournalFile));
    // One flipped bit in the middle is enough to make the journal fail its check.
    journal[journal.size() / 2] ^= 0x40;
    write(assets::kJournalFile, journal);
    // A journal that was still being written under its temporary name has to be cleared away too.
    write(std::string(assets::kJournalFile) + ".part77-1", "half a journal");
    // Makes the pack differ from the kept bytes, so that an undo from the damaged journal would
    // show.
    patch("pack_assets_001.bin", 12, "garbage");
    const std::string now = readWholeFile(path("pack_assets_001.bin"));

    EXPECT_TRUE(assets::recoverPackFolder(folder));
    EXPECT_EQ(readWholeFile(path("pack_assets_001.bin")), now);
    EXPECT_FALSE(fs::exists(path(assets::kJournalFile)));
    EXPECT_FALSE(fs::exists(path(std::string(assets::kJournalFile) + ".part77-1")));
}

// A journal whose checksum holds but whose records end anywhere early is refused whole: nothing
// of it is undone, and it goes.
TEST_F(PackJournalTest, AJournalCutShortBehindAValidChecksumIsRefusedWhole)
{
    write("pack_assets_001.bin", pattern(64, 1));
    cutChange("pack_assets_001.bin", [] {});
    const std::string whole = readWholeFile(path(assets::kJournalFile));
    // The last 32 characters are the MD5 text over everything before them. The loop replaces them
    // with a matching one for each shortened body, so the checksum cannot be what gives the cut
    // away.
    const std::string body = whole.substr(0, whole.size() - 32);
    const std::string changed = pattern(64, 2);
    // Runs from an empty body to one that lacks just its last byte. The complete body is left out,
    // since that journal would be valid.
    for (size_t length = 0; length < body.size(); ++length) {
        SCOPED_TRACE(length);
        // This content differs from the kept bytes, so even a single record undone before the cut
        // is noticed would change the file.
        write("pack_assets_001.bin", changed);
        const std::string cut = body.substr(0, length);
        write(assets::kJournalFile, cut + CMd5Util::GetMd5CodeByString(cut));
        EXPECT_TRUE(assets::recoverPackFolder(folder));
        EXPECT_EQ(readWholeFile(path("pack_assets_001.bin")), changed);
        EXPECT_FALSE(fs::exists(path(assets::kJournalFile)));
    }
}

TEST_F(PackJournalTest, AStartThatCannotUndoTheChangeOpensNothing)
{
    packfixture::writePackSet(folder, {{"#data/a.bin", pattern(100, 1)}});
    // The first header's fields, which the next start reads first.
    cutChange("pack_assets_001.bin", [&] { patch("pack_assets_001.bin", 12, "garbage"); });
    {
        // The first write of the undo fails, so init has to refuse the folder instead of reading a
        // pack that is still half changed.
        FaultInjector readOnly(Fault::FailedWrite, 1);
        engine::LogCapture log;
        EXPECT_FALSE(CAssetsFileMgr::instance().init(folder));
        EXPECT_TRUE(log.contains("<CAssetsFileMgr ERROR>unfinished change not undone"));
    }
    // With the fault gone the same folder opens and the file reads back whole, which needs the
    // failed attempt to have left the journal in place.
    ASSERT_TRUE(CAssetsFileMgr::instance().init(folder));
    unsigned size = 0;
    const auto bytes = CAssetsFileMgr::instance().readFileData("#data/a.bin", size, false);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.get()), size), pattern(100, 1));
}

TEST_F(PackJournalTest, AShortFragmentAfterTheLastRecordIsCutBeforeRecordsFollowIt)
{
    packfixture::writePackSet(folder, {{"#data/a.bin", pattern(100, 1)}});
    // Stands for a record whose append stopped part way. The record added below must not land
    // behind these 13 bytes.
    std::ofstream(path(assets::kRecordFile), std::ios::app | std::ios::binary) << std::string(13, 'z');
    ASSERT_TRUE(CAssetsFileMgr::instance().init(folder));
    FILE_HEADER header = packfixture::singleSection("#data/new.bin", 40);
    const std::string content = pattern(40, 2);
    ASSERT_TRUE(CAssetsFileMgr::instance().addFileData(header, reinterpret_cast<const unsigned char*>(content.data()),
                                                       "#data/new.bin"));
    // Opening the folder afresh makes the manager read the records from disk, so the checks below
    // do not rest on what it still had in memory.
    CAssetsFileMgr::destroyInstance();
    ASSERT_TRUE(CAssetsFileMgr::instance().init(folder));
    unsigned size = 0;
    EXPECT_TRUE(CAssetsFileMgr::instance().readFileData("#data/a.bin", size, false));
    const auto added = CAssetsFileMgr::instance().readFileData("#data/new.bin", size, false);
    ASSERT_TRUE(added);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(added.get()), size), content);
}

// Writing a whole set over an older one, broken at every step: each file of the folder is whole,
// as it was or as it was to become, and no temporary file stays behind once the writer is gone.
TEST_F(PackJournalTest, APackSetWrittenOverAnOlderOneLeavesEveryFileWhole)
{
    const std::vector<packfixture::StoredFile> oldSet = {{"#data/a.bin", pattern(100, 1)}, {"#data/b.bin", "old"}};
    const std::vector<packfixture::StoredFile> newSet = {{"#data/a.bin", pattern(150, 2)}, {"#data/c.bin", "new"}};
    const std::string oldFolder = folder + "old/";
    const std::string newFolder = folder + "new/";
    packfixture::writePackSet(oldFolder, oldSet);
    packfixture::writePackSet(newFolder, newSet);
    const std::string target = folder + "target/";
    for (Fault fault : {Fault::FailedWrite, Fault::FailedSync, Fault::FailedRename, Fault::PowerCut}) {
        bool fired = true;
        // Moves the fault one step later each time until a run ends before reaching it. If a write
        // took 12 steps, runs 1 to 12 would fire and run 13 would end the loop, so no step is
        // skipped.
        for (uint64_t step = 1; fired; ++step) {
            SCOPED_TRACE(std::string(faultName(fault)) + " at step " + std::to_string(step));
            fs::remove_all(target);
            fs::copy(oldFolder, target);
            {
                FaultInjector faulty(fault, step);
                // Declared after the injector and so destroyed before it: the writer's own cleanup
                // still runs under the fault. The results of its calls are ignored because failure
                // is expected.
                CAssetsPackSetWriter writer(target);
                for (const auto& file : newSet)
                    writer.addFile(file.tag, file.key, file.bytes.data(), uint32_t(file.bytes.size()));
                writer.finish({});
                fired = faulty.fired();
            }
            for (const auto& item : fs::directory_iterator(target)) {
                const std::string name = item.path().filename().string();
                // Only a power cut keeps the writer from clearing its unfinished files away.
                if (name.find(".part") != std::string::npos) {
                    EXPECT_EQ(fault, Fault::PowerCut) << name;
                    continue;
                }
                const std::string now = readWholeFile(item.path());
                // Each file is judged by itself, so a folder that mixes old and new files passes.
                EXPECT_TRUE(now == readWholeFile(oldFolder + name) || now == readWholeFile(newFolder + name))
                    << name;
            }
            // Stops the loop if the fault keeps firing however late it is set.
            ASSERT_LT(step, 200u);
        }
    }
}

} // namespace

// Interrupted changes to the packs: every step of an update's installation and of an addition is
// broken in turn (a failed, short or cut write, a full disk, a failed sync or rename, a power cut),
// then the packs are opened afresh as the next start would. Every file must read as its old or
// its new bytes, and the next complete installation must succeed.

#include "PackFaultInjector.h"
#include "PackFixture.h"

#include "FrameWork/FW_Util/DataWriteBuff.h"
#include "FrameWork/FW_Util/Md5Util.h"
#include "GameRes/AssetsFileMgr.h"
#include "GameRes/AssetsPackWriter.h"
#include "GameRes/AssetsTagMgr.h"
#include "GameRes/AssetsUpdate.h"
#include "GameRes/AssetsUpdateDelegate.h"
#include "GameRes/PackJournal.h"
#include "engine/base/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace fs = std::filesystem;
using packfault::Fault;
using packfault::FaultInjector;
using packfixture::pattern;

namespace {

using Files = std::map<std::string, std::string>; // key -> bytes

class RecordingDelegate : public CAssetsUpdateDelegate {
public:
    void onSuccess() override { results += "success;"; }
    void onError() override { results += "error;"; }
    std::string results;
};

// The three update files for the new bytes of the given keys, stored for pack 1.
void writeUpdateFiles(const std::string& folder, const Files& files)
{
    CAssetsPackWriter pack;
    ASSERT_TRUE(pack.open(folder + assets::kUpdatePackFile));
    CDataWriteBuff records;
    CDataWriteBuff digests;
    for (const auto& [key, bytes] : files) {
        FILE_HEADER header;
        ASSERT_TRUE(pack.addFile(1, key, bytes.data(), uint32_t(bytes.size()), header));
        assets::appendRecord(records, 1, header.pos, key);
        assets::appendUpdateMd5(digests, header.hashCode, CMd5Util::GetMd5CodeByString(bytes));
    }
    ASSERT_TRUE(pack.close());
    ASSERT_TRUE(records.SaveToFile(folder + assets::kUpdateRecordFile));
    ASSERT_TRUE(digests.SaveToFile(folder + assets::kUpdateMd5File));
}

// Gives a file a size-list entry that disagrees with what is stored, so that its rewrite is refused
// and the repair pass appends a fresh copy.
void spoilSizeEntry(const std::string& folder, const std::string& key)
{
    const std::string path = folder + assets::kSizeListFile;
    std::string sizes = testsupport::readWholeFile(path);
    const uint32_t hash = assets::hashCode(key);
    for (size_t at = 0; at + 8 <= sizes.size(); at += 8) {
        uint32_t stored = 0;
        std::memcpy(&stored, sizes.data() + at, 4);
        if (stored == hash)
            sizes[at + 4] = static_cast<char>(sizes[at + 4] ^ 1);
    }
    CDataWriteBuff out;
    out.Write(sizes.data(), 1, unsigned(sizes.size()));
    ASSERT_TRUE(out.SaveToFile(path));
}

std::string stored(const std::string& key)
{
    unsigned size = 0;
    const auto bytes = CAssetsFileMgr::instance().readFileData(key, size, false);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes.get()), size) : std::string("<none>");
}

// One change to break: how its folder is prepared, how it runs, what was there before and after.
struct Scenario {
    const char* name;
    std::function<void(const std::string& folder)> prepare;
    Files before;
    Files after;
    bool install = true; // an update's installation, else additions of the after files
};

const Files kGame = {{"#data/a.bin", pattern(100, 1)},
                     {"#data/b.bin", pattern(300, 2)},
                     {"#data/c.bin", pattern(50, 3)},
                     {"#data/e.bin", pattern(70, 5)}};
// a shrinks in its section, b grows past it, c stays, d is new, e's size entry disagrees.
const Files kFirstUpdate = {{"#data/a.bin", pattern(60, 11)},
                            {"#data/b.bin", pattern(450, 12)},
                            {"#data/c.bin", pattern(50, 3)},
                            {"#data/d.bin", pattern(80, 14)},
                            {"#data/e.bin", pattern(90, 15)}};
// b (now two sections) shrinks into its chain, d grows past its section, a shrinks again.
const Files kSecondUpdate = {
    {"#data/a.bin", pattern(30, 21)}, {"#data/b.bin", pattern(400, 22)}, {"#data/d.bin", pattern(120, 24)}};
const Files kAdditions = {{"#data/a.bin", pattern(100, 31)}, {"#data/new.bin", pattern(64, 32)}};

Files merged(Files base, const Files& changes)
{
    for (const auto& [key, bytes] : changes)
        base[key] = bytes;
    return base;
}

void writeGame(const std::string& folder)
{
    std::vector<packfixture::StoredFile> files;
    for (const auto& [key, bytes] : kGame)
        files.push_back({key, bytes});
    packfixture::writePackSet(folder, files);
}

void destroyManagers()
{
    CAssetsUpdate::destroyInstance();
    CAssetsFileMgr::destroyInstance();
    CAssetsTagMgr::destroyInstance();
}

const std::vector<Scenario>& scenarios()
{
    static const std::vector<Scenario> all = {
        {"first update",
         [](const std::string& folder) {
             writeGame(folder);
             spoilSizeEntry(folder, "#data/e.bin");
             writeUpdateFiles(folder, kFirstUpdate);
         },
         kGame, merged(kGame, kFirstUpdate)},
        {"second update",
         [](const std::string& folder) {
             writeGame(folder);
             writeUpdateFiles(folder, kFirstUpdate);
             RecordingDelegate delegate;
             CAssetsUpdate::instance().setDelegate(&delegate);
             ASSERT_TRUE(CAssetsFileMgr::instance().init(folder));
             CAssetsUpdate::instance().start();
             ASSERT_EQ(delegate.results, "success;");
             destroyManagers();
             writeUpdateFiles(folder, kSecondUpdate);
         },
         merged(kGame, kFirstUpdate), merged(merged(kGame, kFirstUpdate), kSecondUpdate)},
        {"additions", [](const std::string& folder) { writeGame(folder); }, kGame, merged(kGame, kAdditions), false},
    };
    return all;
}

using FaultParam = std::tuple<size_t, Fault>;

std::string testName(const ::testing::TestParamInfo<FaultParam>& info)
{
    std::string name =
        std::string(scenarios().at(std::get<0>(info.param)).name) + "_" + faultName(std::get<1>(info.param));
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

class PackFaultTest : public ::testing::TestWithParam<FaultParam> {
protected:
    void SetUp() override
    {
        pristine = dir.str() + "pristine/";
        work = dir.str() + "assets/";
        scenario().prepare(pristine);
        ASSERT_FALSE(HasFatalFailure());
    }
    void TearDown() override { destroyManagers(); }

    const Scenario& scenario() const { return scenarios().at(std::get<0>(GetParam())); }
    Fault fault() const { return std::get<1>(GetParam()); }

    void resetWork()
    {
        destroyManagers();
        fs::remove_all(work);
        fs::copy(pristine, work, fs::copy_options::recursive);
    }

    // Runs the change once; true when it said it succeeded.
    bool runChange()
    {
        if (!CAssetsFileMgr::instance().init(work))
            return false;
        if (scenario().install) {
            RecordingDelegate delegate;
            CAssetsUpdate::instance().setDelegate(&delegate);
            CAssetsUpdate::instance().start();
            CAssetsUpdate::instance().setDelegate(nullptr);
            return delegate.results == "success;";
        }
        bool ok = true;
        for (const auto& [key, bytes] : kAdditions) {
            FILE_HEADER header = packfixture::singleSection(key, uint32_t(bytes.size()));
            ok = CAssetsFileMgr::instance().addFileData(header, reinterpret_cast<const unsigned char*>(bytes.data()),
                                                        key) &&
                 ok;
        }
        return ok;
    }

    // Every file reads as before or after the change (a file the change adds may be missing).
    void expectOldOrNew(const std::string& when) const
    {
        for (const auto& [key, bytes] : scenario().after) {
            const std::string now = stored(key);
            const auto old = scenario().before.find(key);
            const bool wasThere = old != scenario().before.end();
            EXPECT_TRUE(now == bytes || (wasThere ? now == old->second : now == "<none>"))
                << when << ": " << key << " reads " << now.size() << " bytes of neither version";
        }
    }
    void expectNew(const std::string& when) const
    {
        for (const auto& [key, bytes] : scenario().after)
            EXPECT_EQ(stored(key), bytes) << when << ": " << key;
    }

    // Breaks the change at one step; false when the change ran to its end without the fault.
    bool breakAt(uint64_t step)
    {
        resetWork();
        const std::string when = std::string(faultName(fault())) + " at step " + std::to_string(step);
        bool reported = false;
        bool fired = false;
        {
            FaultInjector faulty(fault(), step);
            reported = runChange();
            fired = faulty.fired();
            if (!faulty.cut())
                expectOldOrNew(when + ", same run");
        }
        // The next start: no fault, no real syncs.
        FaultInjector quiet(Fault::None, 0);
        destroyManagers();
        EXPECT_TRUE(CAssetsFileMgr::instance().init(work)) << when;
        EXPECT_FALSE(fs::exists(work + assets::kJournalFile)) << when;
        expectOldOrNew(when + ", next start");
        if (reported)
            expectNew(when + ", reported as done");
        destroyManagers();
        EXPECT_TRUE(runChange()) << when << ", the change run again";
        expectNew(when + ", after the change ran again");
        destroyManagers();
        EXPECT_TRUE(CAssetsFileMgr::instance().init(work));
        expectNew(when + ", after the change ran again and a restart");
        return fired;
    }

    uint64_t bytesOfCleanRun()
    {
        resetWork();
        FaultInjector counting(Fault::None, 0);
        EXPECT_TRUE(runChange());
        return counting.bytesWritten();
    }

    testsupport::TempDir dir;
    std::string pristine;
    std::string work;
};

TEST_P(PackFaultTest, EveryStepBrokenLeavesOldOrNewBytesAndTheChangeCanBeRedone)
{
    // Byte cuts step through the bytes; the other faults through the calls they break.
    const uint64_t stride = fault() == Fault::CutAfterBytes ? std::max<uint64_t>(1, bytesOfCleanRun() / 120) : 1;
    int broken = 0;
    for (uint64_t step = 1; breakAt(step); step += stride) {
        ++broken;
        ASSERT_LT(broken, 2000) << "the change never ends";
        if (HasFailure())
            break;
    }
    EXPECT_GT(broken, 0) << "the fault never happened";
}

// A new file of the update that cannot be stored (here: the record file cannot take its record)
// is missing afterwards, which fails the update instead of passing the checksum step unseen.
TEST(PackFaultInstallTest, AnUpdateWhoseNewFileCannotBeStoredFails)
{
    testsupport::TempDir dir;
    const std::string folder = dir.str() + "assets/";
    writeGame(folder);
    writeUpdateFiles(folder, kFirstUpdate);
    RecordingDelegate delegate;
    CAssetsUpdate::instance().setDelegate(&delegate);
    ASSERT_TRUE(CAssetsFileMgr::instance().init(folder));
    fs::remove(folder + assets::kRecordFile);
    fs::create_directory(folder + assets::kRecordFile);
    engine::LogCapture log;
    CAssetsUpdate::instance().start();
    EXPECT_EQ(delegate.results, "error;");
    EXPECT_TRUE(log.contains("<CAssetsUpdate>not installed: " + std::to_string(assets::hashCode("#data/d.bin"))));
    EXPECT_EQ(stored("#data/a.bin"), kFirstUpdate.at("#data/a.bin"));
    destroyManagers();
}

// Puts the files of a folder back as they were saved, each into its own file (the journal knows
// the files it guards by their identity, which a copy would change).
void restoreInPlace(const std::string& saved, const std::string& folder)
{
    for (const auto& item : fs::directory_iterator(folder)) {
        if (!fs::exists(saved + item.path().filename().string()))
            fs::remove(item.path());
    }
    for (const auto& item : fs::directory_iterator(saved)) {
        const std::string bytes = testsupport::readWholeFile(item.path());
        std::ofstream(folder + item.path().filename().string(), std::ios::binary | std::ios::trunc)
            .write(bytes.data(), std::streamsize(bytes.size()));
    }
}

// A start that finds a change the power cut and is itself broken while it undoes it: the start
// after that still finds old or new bytes.
class PackUndoFaultTest : public PackFaultTest {};

TEST_P(PackUndoFaultTest, ABrokenUndoIsFinishedByTheStartAfter)
{
    int undone = 0;
    for (uint64_t step = 1;; ++step) {
        resetWork();
        {
            FaultInjector faulty(Fault::PowerCut, step);
            runChange();
            if (!faulty.fired())
                break;
        }
        if (!fs::exists(work + assets::kJournalFile))
            continue;
        destroyManagers();
        bool cutAgain = true;
        for (uint64_t undoStep = 1; cutAgain; ++undoStep) {
            const std::string saved = dir.str() + "saved/";
            fs::remove_all(saved);
            fs::copy(work, saved, fs::copy_options::recursive);
            {
                FaultInjector faulty(fault(), undoStep);
                CAssetsFileMgr::instance().init(work);
                cutAgain = faulty.fired();
            }
            destroyManagers();
            FaultInjector quiet(Fault::None, 0);
            EXPECT_TRUE(CAssetsFileMgr::instance().init(work)) << "step " << step << ", undo step " << undoStep;
            expectOldOrNew("power cut at step " + std::to_string(step) + ", undo broken at step " +
                           std::to_string(undoStep));
            destroyManagers();
            restoreInPlace(saved, work);
            ++undone;
            ASSERT_LT(undoStep, 500u);
        }
        if (HasFailure())
            break;
    }
    EXPECT_GT(undone, 0) << "no cut left a change to undo";
}

INSTANTIATE_TEST_SUITE_P(Faults, PackUndoFaultTest,
                         ::testing::Combine(::testing::Values(0, 1, 2),
                                            ::testing::Values(Fault::FailedWrite, Fault::FailedSync, Fault::PowerCut)),
                         testName);

INSTANTIATE_TEST_SUITE_P(Faults, PackFaultTest,
                         ::testing::Combine(::testing::Values(0, 1, 2),
                                            ::testing::Values(Fault::FailedWrite, Fault::ShortWrite, Fault::DiskFull,
                                                              Fault::FailedSync, Fault::FailedRename, Fault::PowerCut,
                                                              Fault::CutAfterBytes)),
                         testName);

} // namespace

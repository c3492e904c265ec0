/*
 * Runs CUpdateUtil on real pack files, built by the external pack tool inside a temporary storage
 * folder. Tests that need packs call buildPacks first, since it writes them and then initialises
 * CAssetsUtils from the result. Outcomes are read from return values, the log and the recorded
 * script callbacks. The cases go from checking a downloaded archive, through listing the sub-packs
 * still to be fetched, to installing an update.
 */
#include "LoaderFixture.h"

#include "FrameWork/FW_Loader/CUpdateUtil.h"
#include "FrameWork/FW_Util/Md5Util.h"
#include "GameRes/AssetsFileMgr.h"
#include "GameRes/AssetsPackSetWriter.h"
#include "GameRes/AssetsUtils.h"
#include "engine/base/Log.h"
#include "support/ChildProcess.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class CUpdateUtilTest : public LoaderFixture {
protected:
    static CUpdateUtil* util() { return CUpdateUtil::getInstance(); }

    // Packs 1 to 3 built into the storage, the tag list naming only the present ones.
    void buildPacks(const std::string& present)
    {
        // One file for each pack: the two map folders are split off as packs 2 and 3, and the rest
        // stays in pack 1.
        storage.write("source/data/a.bin", "common");
        storage.write("source/map/2/p.png", "second");
        storage.write("source/map/3/p.png", "third");
        const auto run = testsupport::runProgram(GC_PACKTOOL, {"build", storageRoot() + "source", assetsFolder(),
                                                               "--subpack", "map/2/=2", "--subpack", "map/3/=3",
                                                               "--present", present});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ASSERT_TRUE(CAssetsUtils::instance().init());
    }
};

TEST_F(CUpdateUtilTest, TheArchiveMatchesOnlyItsExactLowercaseDigest)
{
    // The same bytes lie inside and outside the assets folder, so the rows with "../" fail because
    // of their name and not because of a differing digest.
    const std::string bytes = "the update archive";
    storage.write("assets/update_1.0.1.zip", bytes);
    storage.write("outside.zip", bytes);
    const std::string md5 = CMd5Util::GetMd5CodeByString(bytes);
    std::string upper = md5;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        const char* name;
        std::string md5;
        bool matches;
    };
    const Case cases[] = {
        {"update_1.0.1.zip", md5, true},
        {"update_1.0.1.zip", upper, false},
        {"update_1.0.1.zip", md5.substr(0, 31), false},
        {"update_1.0.1.zip", md5 + "0", false},
        {"missing.zip", md5, false},
        // Names from a download never reach files outside the assets folder.
        {"../outside.zip", md5, false},
        {"sub/../../outside.zip", md5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(util()->checkUpdateZipMd5(c.name, c.md5), c.matches) << c.name << " " << c.md5;

    // The capture starts after the table, so it holds the messages of the two calls below. Code -3
    // reports a digest mismatch, the expected value before the computed one, and -4 a file that is
    // not there, with its full path.
    engine::LogCapture log;
    util()->checkUpdateZipMd5("update_1.0.1.zip", upper);
    EXPECT_TRUE(log.contains("COnlineUpdate::checkUpdateZipMd5 -3 " + upper + ", " + md5));
    util()->checkUpdateZipMd5("missing.zip", md5);
    EXPECT_TRUE(log.contains("COnlineUpdate::checkUpdateZipMd5 -4 " + assetsFolder() + "missing.zip"));
}

TEST_F(CUpdateUtilTest, WithEveryPackPresentOnlyTheEndIsReported)
{
    buildPacks("1,2,3");
    // The callback gets one call per missing tag and a closing 0. With nothing missing the 0 comes
    // alone, and GetNextBGDownloadAssetsTag uses the same 0 for "none".
    util()->GetAllBGDownloadAssetsTag(recorder("tag"));
    EXPECT_EQ(calls(), "tag(0)");
    EXPECT_FALSE(util()->HasNextBGDownload());
    EXPECT_EQ(util()->GetNextBGDownloadAssetsTag(), 0);
}

TEST_F(CUpdateUtilTest, MissingSubPacksAreListedAndAddedOnceDownloaded)
{
    buildPacks("1");
    util()->GetAllBGDownloadAssetsTag(recorder("tag"));
    EXPECT_EQ(calls(), "tag(2);tag(3);tag(0)");
    EXPECT_TRUE(util()->HasNextBGDownload());
    EXPECT_EQ(util()->GetNextBGDownloadAssetsTag(), 2);
    EXPECT_EQ(util()->GetAssetsPackMd5(2), assets::fileMd5(assetsFolder() + "pack_assets_002.bin"));

    // Adding tag 2 takes it off the missing ones, so 3 is next. The second init reads the state
    // from disk again and must reach the same answer, while tag 4 belongs to no pack and is
    // refused.
    ASSERT_TRUE(util()->AddBGAssetsTag(2));
    EXPECT_EQ(util()->GetNextBGDownloadAssetsTag(), 3);
    // Recorded as present: the next start opens it too.
    ASSERT_TRUE(CAssetsUtils::instance().init());
    EXPECT_EQ(util()->GetNextBGDownloadAssetsTag(), 3);
    EXPECT_TRUE(CAssetsFileMgr::instance().isFileInfoExist("#map/2/p.png"));
    EXPECT_FALSE(util()->AddBGAssetsTag(4));
}

TEST_F(CUpdateUtilTest, TheScriptCallbackHearsHowTheInstallationEnded)
{
    buildPacks("1,2,3");
    // The two trees differ in the content of data/a.bin, which gives the tool an update to build
    // into the assets folder.
    storage.write("old/data/a.bin", "common");
    storage.write("new/data/a.bin", "common, updated");
    const auto run = testsupport::runProgram(GC_PACKTOOL, {"update", storageRoot() + "old", storageRoot() + "new",
                                                           assetsFolder()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    util()->SetUpdateFileLuaCallback(recorder("update"));
    util()->startUpdateFile();
    EXPECT_EQ(calls(), "update(1)");
    EXPECT_EQ(CAssetsUtils::instance().fullPathForFilename("assets/data/a.bin"), "#data/a.bin");

    // With its digest file gone, the update ends in state 9 instead of 1. The callback set earlier
    // is still in place for this second start.
    fs::remove(assetsFolder() + "pack_update_md5.bin");
    util()->startUpdateFile();
    EXPECT_EQ(calls(), "update(1);update(9)");
    util()->destroyUpdateFile();
}

} // namespace

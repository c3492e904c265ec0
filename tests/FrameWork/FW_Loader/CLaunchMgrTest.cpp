/*
 * Checks how CLaunchMgr decides at start whether the package's packs must be extracted to storage,
 * how it reports the outcome to a script, and how it ends the game. checkAssets() compares
 * versions and pack sizes, asks the device to extract if needed, and the end of the extraction
 * comes back as a native event through the main thread queue. Results are held back until update()
 * sees that a delay has passed, so the tests move a manual clock and call update() themselves.
 * Package and storage are folders that each test fills with files.
 */
#include "LoaderFixture.h"

#include "FrameWork/FW_Loader/CLaunchMgr.h"
#include "FrameWork/FW_Loader/CVersionMgr.h"
#include "GameRes/AssetsFileMgr.h"
#include "GameRes/PackFixture.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/director/Director.h"
#include "engine/resources/FileUtils.h"
#include "platform/android/DeviceServices.h"
#include "FrameWork/FW_Util/MyUtils.h"
#include "platform/android/NativeEvents.h"

#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Extracts as the platform does: the package's files whose names start with the prefix are
// copied below the folder on a thread of its own, whose end is reported as a native event.
class ExtractingDevice : public DeviceServices {
public:
    // With extract false the request is merely recorded and no end event follows, so an
    // installation stays pending and reports nothing.
    explicit ExtractingDevice(bool extract) : _extract(extract) {}
    // Destroying a std::thread that is still joinable terminates the program, so the worker is
    // joined first.
    ~ExtractingDevice() override { wait(); }

    void unzipSelectedFile(const std::string& package, const std::string& folder, const std::string& prefix) override
    {
        requests.push_back(package + "|" + folder + "|" + prefix);
        if (!_extract)
            return;
        // The strings are captured by copy because the parameters are references that may be gone
        // while the thread still runs.
        _worker = std::thread([package, folder, prefix] {
            for (const auto& entry : fs::recursive_directory_iterator(package)) {
                // rfind with position 0 can match at the very start alone, which makes this a
                // cheap "starts with" test on the bare file name, not on its path.
                if (!entry.is_regular_file() || entry.path().filename().string().rfind(prefix, 0) != 0)
                    continue;
                // The path relative to the package is kept, so assets/pack_x.bin in the package
                // becomes assets/pack_x.bin below the folder.
                const fs::path target = fs::path(folder) / fs::relative(entry.path(), package);
                fs::create_directories(target.parent_path());
                fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
            }
            // Posted after the last copy, because whoever handles the event goes on to use the
            // extracted files.
            postNativeEvent(NativeEvent::UnzipEnd);
        });
    }
    void wait()
    {
        // Not joinable means never started or already joined, so a test may call wait() and the
        // destructor may call it again.
        if (_worker.joinable())
            _worker.join();
    }
    void deleteFile(const std::string&) override {}
    void playMedia(const std::string&) override {}
    void stopMedia() override {}
    bool isPlayingMedia() override { return false; }
    std::string sdPath() override { return {}; }
    int sdMemSize() override { return 0; }
    std::string romPath() override { return {}; }
    int romSize() override { return 0; }

    std::vector<std::string> requests;

private:
    bool _extract;
    std::thread _worker;
};

class CLaunchMgrTest : public LoaderFixture {
protected:
    void SetUp() override
    {
        LoaderFixture::SetUp();
        engine::FileUtils::getInstance().setPackagePath(package.str());
    }
    void TearDown() override
    {
        // The device is a local variable of the test body and has been destroyed by now, so the
        // registered pointer must not stay behind.
        setDeviceServices(nullptr);
        // An ended director would otherwise carry over into the next test, which may check that
        // the main loop has not ended.
        engine::Director::destroyInstance();
        LoaderFixture::TearDown();
    }

    static CLaunchMgr* launch() { return CLaunchMgr::getInstance(); }

    // Lets the result delay pass and runs the per-frame step.
    void afterResultDelay()
    {
        // The delay has to be exceeded, not just reached: after exactly 50 ms nothing is reported
        // yet, so 51 is the smallest step that works.
        engine::Clock::advanceMs(51);
        launch()->update();
    }

    // The stored version ends in '#', the package's own version file does not.
    void setLocal(const std::string& version) { storage.write("version.txt", version + "#"); }
    void setPackage(const std::string& version, const std::string& fileList)
    {
        package.write("assets/version.txt", version);
        package.write("assets/FileList.txt", fileList);
        // The package files are rewritten several times within one test, so remembered lookups
        // would describe the files of an earlier case.
        engine::FileUtils::getInstance().purgeCachedEntries();
    }
    static void sizedFile(const fs::path& path, uintmax_t size)
    {
        // resize_file needs an existing file, so an empty one is created first. The content does
        // not matter, since the checks that use these files go by size.
        fs::create_directories(path.parent_path());
        std::ofstream(path).close();
        fs::resize_file(path, size);
    }

    engine::ManualClockScope clock;
    testsupport::TempDir package;
};

TEST_F(CLaunchMgrTest, AFirstStartInstallsThePackagesPacksAndReportsAfterwards)
{
    setPackage("1.0.0", "");
    packfixture::writePackSet(package.str() + "assets", {{"#data/a.bin", "alpha"}});
    ExtractingDevice device(true);
    setDeviceServices(&device);

    launch()->checkAssets(recorder("launch"), false);
    ASSERT_EQ(device.requests, std::vector<std::string>{package.str() + "|" + storageRoot() + "|pack_"});
    // Joining the worker first makes the next check meaningful: the files are all copied, and the
    // version is still missing because the event has not been handled.
    device.wait();
    // Extraction has ended, but its report waits for the main thread: nothing is installed yet.
    EXPECT_FALSE(fs::exists(storage.file("version.txt")));
    // The delay does not count from checkAssets(): with the installation pending, even an elapsed
    // delay brings no report.
    afterResultDelay();
    EXPECT_EQ(calls(), "");

    // Handling the event writes the version and makes the packs readable, in the same drain.
    engine::drainMainThreadQueue();
    EXPECT_EQ(testsupport::readWholeFile(storage.file("version.txt")), "1.0.0#");
    unsigned size = 0;
    const auto bytes = CAssetsFileMgr::instance().readFileData("#data/a.bin", size, false);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.get()), size), "alpha");

    // The delay starts anew when the installation is done. 50 ms are not enough, the next 51 are,
    // and the extra update() shows that the result is reported once.
    engine::Clock::advanceMs(50);
    launch()->update();
    EXPECT_EQ(calls(), "");
    afterResultDelay();
    launch()->update();
    EXPECT_EQ(calls(), "launch(1)");
}

// One row of the decision table. The package has version 1.2.10 throughout, and the row describes
// the local side and what the package contains.
struct Decision {
    const char* what;
    const char* local;
    const char* fileList;
    bool packInPackage;
    int64_t localPackSize; // -1: no local copy
    bool force;
    bool installs;
    int state; // reported when nothing is installed
};

TEST_F(CLaunchMgrTest, VersionsAndTheFileListDecideTheInstallation)
{
    // A record is name*size#, so this lists one pack of 5000000 bytes.
    const char* listed5M = "pack_assets_001.bin*5000000#";
    // Versions compare number by number: 1.2.9 is older than 1.2.10, though as text it would sort
    // after it. A local pack below its listed size is installed again, even when 4999999 of
    // 5000000 bytes are there, while a larger one is accepted. A missing listed pack asks for
    // installation even under a newer local version. State 1 means nothing had to be installed, 2
    // that the package lacks a pack it would need.
    const Decision cases[] = {
        {"local older", "1.2.9", "", true, 100, false, true, 0},
        {"local newer", "1.3.0", "", true, 100, false, false, 1},
        {"equal, local pack far smaller", "1.2.10", listed5M, true, 3900000, false, true, 0},
        {"equal, local pack cut short a little", "1.2.10", listed5M, true, 4100000, false, true, 0},
        {"equal, local pack one byte short", "1.2.10", listed5M, true, 4999999, false, true, 0},
        {"small pack cut short", "1.2.10", "pack_assets_001.bin*900000#", true, 10, false, true, 0},
        {"equal, local pack as listed", "1.2.10", listed5M, true, 5000000, false, false, 1},
        {"equal, local pack grown by updates", "1.2.10", listed5M, true, 5100000, false, false, 1},
        {"local pack missing", "1.3.0", listed5M, true, -1, false, true, 0},
        {"pack missing everywhere", "1.3.0", listed5M, false, -1, false, false, 2},
        {"shrunk pack the package lacks", "1.2.10", listed5M, false, 10, false, false, 2},
        {"index missing everywhere", "1.2.10", "pack_record.bin*20#", false, -1, false, false, 1},
        {"records without .bin or '*'", "1.2.10", "readme.txt*5#pack_assets_002.bin5000000#", false, -1, false, false,
         1},
        {"forced", "1.3.0", "", true, 100, true, true, 0},
    };
    ExtractingDevice device(false);
    setDeviceServices(&device);
    for (const Decision& c : cases) {
        // Both folders are emptied so that a pack left by the previous row cannot decide this one.
        fs::remove_all(storage.file("assets"));
        fs::remove_all(package.file("assets"));
        setLocal(c.local);
        setPackage("1.2.10", c.fileList);
        if (c.packInPackage)
            sizedFile(package.file("assets/pack_assets_001.bin"), 5000000);
        if (c.localPackSize >= 0)
            sizedFile(storage.file("assets/pack_assets_001.bin"), uintmax_t(c.localPackSize));
        device.requests.clear();
        clearCalls();

        launch()->checkAssets(recorder("launch"), c.force);
        afterResultDelay();
        // Since this device never finishes, a row that installs shows one request and no call, and
        // any other row shows a call and no request.
        EXPECT_EQ(device.requests.size(), c.installs ? 1u : 0u) << c.what;
        EXPECT_EQ(calls(), c.installs ? "" : "launch(" + std::to_string(c.state) + ")") << c.what;
    }
}

TEST_F(CLaunchMgrTest, AnIncompletePackageSaysWhichPackItLacks)
{
    setLocal("1.2.10");
    setPackage("1.2.10", "pack_assets_001.bin*500#pack_assets_002.bin*5000000#");
    // The second pack is also unusable, 10 bytes instead of 5000000, so it would appear in the log
    // if the check went on past the first.
    sizedFile(storage.file("assets/pack_assets_002.bin"), 10);
    engine::LogCapture log;
    launch()->checkAssets(recorder("launch"), false);
    EXPECT_TRUE(log.contains("pack_assets_001.bin need unzip(is NULL)"));
    EXPECT_TRUE(log.contains("Check Assets Error:cannot find pack_assets_001.bin in apk(1)"));
    // The check stops at the first lacking pack.
    EXPECT_FALSE(log.contains("checkFileList pack_assets_002.bin"));
    EXPECT_EQ(launch()->getState(), CLaunchMgr::LAUNCH_CANNOT_INSTALL);
}

TEST_F(CLaunchMgrTest, WithNothingToInstallANewNativeLibraryIsStillCounted)
{
    setLocal("1.3.0");
    setPackage("1.2.10", "");
    // The library's file name carries the version with underscores, 1.3.1 as lib_1_3_1.so. Finding
    // it raises the stored version from 1.3.0 to 1.3.1 although nothing is extracted.
    storage.write("assets/new_libVer.txt", "1.3.1");
    storage.write("assets/lib_1_3_1.so", "ELF");
    launch()->checkAssets(recorder("launch"), false);
    afterResultDelay();
    EXPECT_EQ(calls(), "launch(1)");
    EXPECT_EQ(testsupport::readWholeFile(storage.file("version.txt")), "1.3.1#");
}

TEST_F(CLaunchMgrTest, WithoutAStorageFolderNothingCanBeInstalled)
{
    MyUtils_setSDCardPath("", true);
    ExtractingDevice device(false);
    setDeviceServices(&device);
    // Even a forced installation is not requested without a target folder, and the script hears
    // state 2.
    launch()->checkAssets(recorder("launch"), true);
    afterResultDelay();
    EXPECT_TRUE(device.requests.empty());
    EXPECT_EQ(calls(), "launch(2)");
}

TEST_F(CLaunchMgrTest, TheApplicationsEventsReachTheScripts)
{
    launch()->setGameBGLua(recorder("background"));
    const int end = recorder("end");
    launch()->setGameEndLua(end);
    EXPECT_EQ(launch()->getGameEndLua(), end);
    launch()->pauseGame();
    launch()->resumeGame();
    launch()->WindowCloseFunc();
    EXPECT_EQ(calls(), "background(1);background(2);end(0)");
    // Twice the time endGame() needs: closing the window tells the script but does not start the
    // countdown to the end.
    engine::Clock::advanceMs(1000);
    launch()->update();
    EXPECT_FALSE(engine::Director::getInstance()->isEnded());
}

TEST_F(CLaunchMgrTest, EndingTheGameTellsTheScriptsAndEndsTheMainLoopHalfASecondLater)
{
    // A readable pack set makes the release visible: its file is still known at 500 ms and unknown
    // once the game has ended.
    packfixture::writePackSet(assetsFolder(), {{"#data/a.bin", "alpha"}});
    ASSERT_TRUE(launch()->init());
    launch()->setGameEndLua(recorder("end"));
    engine::LogCapture log;
    launch()->endGame();
    EXPECT_EQ(calls(), "end(0)");
    EXPECT_TRUE(log.contains("m_luaGameEnd push 0"));

    // The limit is exclusive here too: at 500 ms the game still runs, at 501 it ends.
    engine::Clock::advanceMs(500);
    launch()->update();
    EXPECT_FALSE(engine::Director::getInstance()->isEnded());
    EXPECT_TRUE(CAssetsFileMgr::instance().isFileInfoExist("#data/a.bin"));
    engine::Clock::advanceMs(1);
    launch()->update();
    EXPECT_TRUE(engine::Director::getInstance()->isEnded());
    // The asset utilities are released: the packs are closed.
    EXPECT_FALSE(CAssetsFileMgr::instance().isFileInfoExist("#data/a.bin"));
}

} // namespace

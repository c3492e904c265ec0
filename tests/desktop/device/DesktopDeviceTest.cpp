/*
 * Creates a DesktopDevice on a temporary storage folder and drives it through the bridge functions
 * that the game code calls, such as UnzipSelectedFileJni() and PlayMeidaJNI(). Results come back
 * as native events, which the fixture counts. Those events wait in the main thread's queue, so a
 * test has to drain the queue before it can see them. The device must exist before the bridge
 * calls are made, and each test builds its own.
 */
#include "platform/desktop/host/device/DesktopDevice.h"

#include "PackageFixtures.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/resources/FileUtils.h"
#include "FrameWork/FW_Util/MyUtils.h"
#include "platform/android/NativeEvents.h"
#include "platform/android/RVNativeJava.h"
#include "support/MainThreadWait.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A silent 16-bit mono PCM WAV file of the given length.
std::string silentWav(double seconds)
{
    // The frame count is cut to a whole number: 0.05 s gives 1102 frames of 2 bytes, so 2204 bytes
    // of data.
    const uint32_t rate = 22050, frames = static_cast<uint32_t>(seconds * rate), dataSize = frames * 2;
    std::string wav = "RIFF";
    // The bytes are copied as they lie in memory. WAV numbers have the lowest byte first, so this
    // is right on little-endian machines.
    auto put32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36. The 0.05 s file gets 36 + 2204 = 2240.
    put32(36 + dataSize);
    wav += "WAVEfmt ";
    put32(16);
    // Format 1 is plain PCM, and the 1 after it is the channel count. With one channel of 16 bits
    // a frame is 2 bytes, hence the rate * 2 bytes per second below.
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    wav += "data";
    put32(dataSize);
    wav.append(dataSize, '\0');
    return wav;
}

class DesktopDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The test's own thread takes the part of the main thread, so it is the one that drains
        // the queue and runs the handlers.
        engine::markMainThread();
        setNativeEventHandler(NativeEvent::UnzipEnd, [this](int) { ++unzipEnds; });
        setNativeEventHandler(NativeEvent::PlayMediaEnd, [this](int) { ++mediaEnds; });
    }
    void TearDown() override
    {
        // Audio is shut down before the handlers are cleared. They capture this fixture and must
        // not stay registered after it is gone.
        engine::AudioEngine::end();
        setNativeEventHandler(NativeEvent::UnzipEnd, {});
        setNativeEventHandler(NativeEvent::PlayMediaEnd, {});
    }

    testsupport::TempDir dir;
    int unzipEnds = 0;
    int mediaEnds = 0;
};

TEST_F(DesktopDeviceTest, StartSetsTheStoragePathsAsTheJavaSideWould)
{
    desktop::DesktopDevice device(dir.file("storage").string());
    ASSERT_TRUE(device.storageReady());
    const std::string root = dir.file("storage").string() + "/";
    EXPECT_EQ(MyUtils_getSDCardPath(), root);
    EXPECT_EQ(MyUtils_getAssetsPath(), root + "assets/");
    EXPECT_EQ(MyUtils_getAppDataPath(), root + "appdata/");
    EXPECT_TRUE(fs::is_directory(root + "appdata/"));
    EXPECT_GT(MyUtils_getSDCardFreeSize(), 0);
    // in MiB: other tests may write meanwhile, so allow a little drift, far below a change of unit
    EXPECT_NEAR(MyUtils_getSDCardFreeSize(), desktop::DesktopStorage::freeMiB(root), 256);
    // The order counts: the storage root is listed ahead of its assets folder.
    EXPECT_EQ(engine::FileUtils::getInstance().getSearchPaths(), (std::vector<std::string>{root, root + "assets/"}));

    // the bridge's storage calls are answered by the device
    EXPECT_EQ(getSDPathJni(), root);
    EXPECT_EQ(getRomPathJni(), root + "appdata/");
    EXPECT_GT(getSDMemSizeJni(), 0);
    // A folder that does not exist reports no free space instead of throwing.
    EXPECT_EQ(desktop::DesktopStorage::freeMiB(dir.file("missing").string()), 0);
}

TEST_F(DesktopDeviceTest, ExtractionRunsOnAWorkerAndReportsItsEndOnTheMainThread)
{
    desktop::DesktopDevice device(dir.file("storage").string());
    const std::string zip = dir.file("game.zip").string();
    ASSERT_TRUE(packagefixtures::writeZip(zip, {{"assets/pack_assets_001.bin", "one"}, {"assets/a.lua", "x"}}));

    // The prefix is matched against the name inside assets/, so "pack_" selects
    // pack_assets_001.bin, which is also the file that index 1 stands for below.
    UnzipSelectedFileJni(zip, MyUtils_getSDCardPath(), "pack_");
    // Only the worker's job is over after this wait; its end event is still in the queue.
    device.services().waitForExtraction();
    EXPECT_EQ(unzipEnds, 0); // not before the main thread runs its queue
    engine::drainMainThreadQueue();
    EXPECT_EQ(unzipEnds, 1);
    EXPECT_EQ(testsupport::readWholeFile(MyUtils_getAssetsFilePath(1)), "one");
}

TEST_F(DesktopDeviceTest, AFailedExtractionIsLoggedAndNotReportedAsEnded)
{
    desktop::DesktopDevice device(dir.file("storage").string());
    // The capture has to be in place before the extraction starts, or the worker's message could
    // be missed.
    engine::LogCapture capture;
    UnzipSelectedFileJni(dir.file("missing.zip").string(), MyUtils_getSDCardPath(), "pack_");
    device.services().waitForExtraction();
    engine::drainMainThreadQueue();
    EXPECT_EQ(unzipEnds, 0);
    EXPECT_TRUE(capture.contains("<DesktopDevice>extraction of pack_* from"));
}

TEST_F(DesktopDeviceTest, DeleteFileRemovesTheFile)
{
    desktop::DesktopDevice device(dir.file("storage").string());
    const std::string voice = dir.write("storage/Record/v1.amr", "voice");
    DeleteFileJNI(voice);
    EXPECT_FALSE(fs::exists(voice));
    engine::LogCapture capture;
    // The file is already gone, so this second call has nothing to delete and must log that.
    DeleteFileJNI(voice);
    EXPECT_TRUE(capture.contains("<DesktopDevice>cannot delete"));
}

TEST_F(DesktopDeviceTest, MediaPlaysThroughTheAudioEngineAndReportsItsEnd)
{
    desktop::DesktopDevice device(dir.file("storage").string());
    const std::string shortVoice = dir.write("storage/Record/short.wav", silentWav(0.05));
    const std::string longVoice = dir.write("storage/Record/long.wav", silentWav(5.0));

    PlayMeidaJNI(longVoice);
    EXPECT_TRUE(IsPlayingMeidaJNI());
    PlayMeidaJNI(shortVoice); // replaces the long one without reporting its end
    // Playback ends on its own time, so the queue is drained until the first end arrives. The long
    // file lasts 5 s, so an end reported for it when it was replaced would push the count to 2.
    ASSERT_TRUE(testsupport::drainUntil([&] { return mediaEnds > 0; }));
    EXPECT_EQ(mediaEnds, 1);
    EXPECT_FALSE(IsPlayingMeidaJNI());
    EXPECT_EQ(engine::AudioEngine::getPlayingAudioCount(), 0);

    PlayMeidaJNI(longVoice);
    StopMeidaJNI();
    EXPECT_FALSE(IsPlayingMeidaJNI());
    // Gives an end event wrongly sent by the stop a little time to arrive before the count is
    // checked.
    testsupport::drainFor(std::chrono::milliseconds(20));
    EXPECT_EQ(mediaEnds, 1); // stopping is not an end

    engine::LogCapture capture;
    PlayMeidaJNI(dir.file("storage/Record/none.wav").string());
    engine::drainMainThreadQueue();
    EXPECT_EQ(mediaEnds, 2); // a file that cannot play ends at once
    EXPECT_TRUE(capture.contains("<DesktopDevice>cannot play"));
}

} // namespace

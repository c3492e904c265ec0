/*
 * Exercises voice chat: playing one voice at a time, storing received voices in the record folder,
 * and passing recording and media events to script handlers. The fixture points the storage folder
 * at a temporary directory and installs a play handler that notes its calls, so tests can tell a
 * voice that ended from one that was cut off. Engine callbacks and events from the Java side
 * arrive on the main thread, which is why tests drain it before looking at results. Saving,
 * reading and deleting share one rule for turning a name into a file below the record folder.
 */
#include "SoundTest.h"

#include "FrameWork/net/CStreamBuff.h"
#include "FrameWork/sound/CSoundMgr.h"
#include "FrameWork/sound/CVoiceChatMgr.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/resources/FileUtils.h"
#include "platform/android/FakeDeviceServices.h"
#include "FrameWork/FW_Util/MyUtils.h"
#include "platform/android/NativeEvents.h"
#include "support/MainThreadWait.h"

#include <filesystem>

using engine::AudioEngine;
using engine::AudioState;
namespace fs = std::filesystem;

namespace {

constexpr double kLong = 3.0;
constexpr double kShort = 0.05;

class CVoiceChatMgrTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        MyUtils_setSDCardPath(dir.str(), false);
        voice.SetLuaFuncPlay(recordingHandler("played"));
    }
    void TearDown() override
    {
        // Autoreleased objects, such as streams made during the test, are let go before the base
        // fixture takes its own parts down.
        engine::AutoreleasePool::getInstance().clear();
        SoundTest::TearDown();
    }

    std::string recordDir() { return dir.str() + "Record/"; }
    CStreamBuff* stream(const std::string& bytes) { return CStreamBuff::createWithBytes(bytes.data(), bytes.size()); }
    bool voiceEnded() { return callCount() > 0; }

    CVoiceChatMgr& voice = *CVoiceChatMgr::instance();
};

TEST_F(CVoiceChatMgrTest, VoicePlayedToItsEndCallsThePlayHandlerOnce)
{
    const std::string file = makeSound("Record/v1.wav", kShort);
    engine::LogCapture log;
    voice.PlayVoice(file);
    const int id = voice.GetVoiceId();
    ASSERT_GE(id, 1);
    EXPECT_TRUE(voice.IsPlaying());
    EXPECT_TRUE(startsPlaying(id));
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 1.0f);
    EXPECT_TRUE(log.contains("=== > PlayVoice! " + file));

    ASSERT_TRUE(testsupport::drainUntil([&] { return voiceEnded(); }));
    // Waits past the end of the voice, so that a second call of the handler would be noticed.
    testsupport::drainFor(std::chrono::milliseconds(30));
    EXPECT_EQ(calls(), "played");
    EXPECT_EQ(voice.GetVoiceId(), -1);
    EXPECT_FALSE(voice.IsPlaying());
}

// Starting a voice stops the previous one silently. The single "played" at the end belongs to the
// second voice, which ran out by itself.
TEST_F(CVoiceChatMgrTest, NewVoiceCutsOffThePlayingOneWithoutTheHandler)
{
    voice.PlayVoice(makeSound("Record/first.wav", kLong));
    const int first = voice.GetVoiceId();
    voice.PlayVoice(makeSound("Record/second.wav", kShort));
    const int second = voice.GetVoiceId();
    EXPECT_EQ(AudioEngine::getState(first), AudioState::ERROR);
    EXPECT_TRUE(startsPlaying(second));
    EXPECT_EQ(callCount(), 0);

    ASSERT_TRUE(testsupport::drainUntil([&] { return voiceEnded(); }));
    EXPECT_EQ(calls(), "played");
}

// With all sound switched off the sound manager stops nothing; the voice must still be cut off.
TEST_F(CVoiceChatMgrTest, NewVoiceCutsOffTheOldOneWhileAllSoundIsOff)
{
    CSoundMgr::instance()->SetGlobalSoundAvailable(false);
    voice.PlayVoice(makeSound("Record/first.wav", kLong));
    const int first = voice.GetVoiceId();
    voice.PlayVoice(makeSound("Record/second.wav", kLong));
    EXPECT_EQ(AudioEngine::getState(first), AudioState::ERROR);
    // The global switch of the sound manager does not silence voices: the second one still plays.
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 1);
    voice.StopVoice();
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    EXPECT_EQ(callCount(), 0);
}

// StopVoice ends the voice silently and may be called when nothing plays; ForceStopVoice ends it
// and calls the play handler itself.
TEST_F(CVoiceChatMgrTest, StoppingWithAndWithoutTheHandler)
{
    const std::string file = makeSound("Record/v.wav", kLong);
    voice.PlayVoice(file);
    const int id = voice.GetVoiceId();
    voice.StopVoice();
    EXPECT_EQ(AudioEngine::getState(id), AudioState::ERROR);
    EXPECT_EQ(voice.GetVoiceId(), -1);
    voice.StopVoice();
    EXPECT_EQ(callCount(), 0);

    voice.PlayVoice(file);
    const int again = voice.GetVoiceId();
    voice.ForceStopVoice();
    EXPECT_EQ(AudioEngine::getState(again), AudioState::ERROR);
    EXPECT_EQ(calls(), "played");
    // a stopped voice never reports its end
    testsupport::drainFor(std::chrono::milliseconds(30));
    EXPECT_EQ(callCount(), 1);
}

// The handler runs inside PlayVoice, without draining the main thread, so a script waiting for the
// end of a voice is not left hanging by a missing or undecodable file.
TEST_F(CVoiceChatMgrTest, UnplayableVoiceCallsTheHandlerAtOnce)
{
    for (const std::string& file : {dir.str() + "Record/missing.wav", dir.write("Record/bad.wav", "RIFF-and-then-no-sound-at-all")}) {
        SCOPED_TRACE(file);
        // Empties the list, or the second file would be checked against the calls of both.
        run("calls = {}");
        voice.PlayVoice(file);
        EXPECT_LT(voice.GetVoiceId(), 1);
        EXPECT_FALSE(voice.IsPlaying());
        EXPECT_EQ(calls(), "played");
    }
}

TEST_F(CVoiceChatMgrTest, JavaSideEventsReachTheManagerOnTheMainThread)
{
    voice.SetLuaFuncMICVolume(recordingHandler("mic"));
    voice.PlayVoice(makeSound("Record/v.wav", kLong));
    const int id = voice.GetVoiceId();
    postNativeEvent(NativeEvent::RecordMIC, 37);
    postNativeEvent(NativeEvent::PlayMediaEnd);
    // Posted events are not handled at once; they take effect when the main thread is drained, in
    // the order they were posted.
    ASSERT_TRUE(testsupport::drainUntil([&] { return voice.GetVoiceId() == -1; }));
    EXPECT_EQ(AudioEngine::getState(id), AudioState::ERROR);
    EXPECT_EQ(calls(), "mic 37"); // the media end stops the voice without the play handler
}

TEST_F(CVoiceChatMgrTest, RecordPlaceholders)
{
    voice.SetLuaFuncRecord(recordingHandler("record"));
    EXPECT_EQ(voice.Stop_Record(), "");
    // The record handler is told -1 and an empty text, which leaves the trailing space.
    EXPECT_EQ(calls(), "record -1 ");
    EXPECT_FALSE(voice.CanXFRecordAgain());
    EXPECT_EQ(voice.GetVoiceDuration(), 0);
    EXPECT_EQ(voice.GetVoiceFile("a", 3), nullptr);
    testing::internal::CaptureStdout();
    voice.Finish_Record();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ">>>>>>>>>> finfish record\n");
}

// Cancelling a recording does the work of ResumeAllSound, so the caller that paused the sound need
// not resume it.
TEST_F(CVoiceChatMgrTest, CancelRecordResumesTheSoundPausedForRecording)
{
    CSoundMgr& sound = *CSoundMgr::instance();
    sound.PlayBgm(makeSound("bgm.wav", kLong), true);
    sound.PauseAllSound();
    voice.Cancel_Record();
    EXPECT_TRUE(sound.GetEffectsAvailable());
    EXPECT_TRUE(sound.IsBgmPlaying());
}

TEST_F(CVoiceChatMgrTest, SavedStreamReadsBackAsTheSameBytes)
{
    // Covers an empty file, zero bytes at both ends of a text and a larger block. The explicit
    // length 9 is needed because the string would otherwise stop at its first zero byte.
    for (const std::string& bytes : {std::string(), std::string("\x00\x01voice\x00\xff", 9), std::string(70000, 'v')}) {
        SCOPED_TRACE(bytes.size());
        const std::string file = voice.GetRecordDir() + "in/" + std::to_string(bytes.size()) + ".amr";
        ASSERT_TRUE(voice.saveStreamBuff(file, stream(bytes)));
        EXPECT_EQ(testsupport::readWholeFile(file), bytes);
        CStreamBuff* back = voice.getRecordStreamBuff(file);
        // An empty file still gives a stream, of size 0; a null result is kept for a file that
        // does not exist.
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(std::string(back->GetBuff(), size_t(back->GetSize())), bytes);
    }
    EXPECT_EQ(voice.getRecordStreamBuff(recordDir() + "none.amr"), nullptr);
    EXPECT_FALSE(voice.saveStreamBuff(recordDir() + "x.amr", nullptr));
}

// A relative name is the same file both ways, also when the file utilities would find another
// file of that name first.
TEST_F(CVoiceChatMgrTest, RelativeNamesReadBackWhatWasSavedUnderThem)
{
    dir.write("package/rel.amr", "packaged");
    engine::FileUtils::getInstance().setSearchPaths({dir.str() + "package/"});
    // Backslashes separate folders, as for every name the file layer reads (found by fuzzing: a
    // name with one was written as one file and read as another).
    for (const char* name : {"rel.amr", "in/rel.amr", "in\\deeper\\rel.amr"}) {
        SCOPED_TRACE(name);
        // The packaged rel.amr is also within reach of the file utilities, so getting "recorded"
        // back proves that the record folder is looked at first.
        ASSERT_TRUE(voice.saveStreamBuff(name, stream("recorded")));
        CStreamBuff* back = voice.getRecordStreamBuff(name);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(std::string(back->GetBuff(), size_t(back->GetSize())), "recorded");
    }
    // A name that was never saved is still found where the file utilities find it.
    fs::remove(recordDir() + "rel.amr");
    CStreamBuff* packaged = voice.getRecordStreamBuff("rel.amr");
    ASSERT_NE(packaged, nullptr);
    EXPECT_EQ(std::string(packaged->GetBuff(), size_t(packaged->GetSize())), "packaged");
}

TEST_F(CVoiceChatMgrTest, RecordFolderIsTheStorageFolderPlusRecord)
{
    engine::LogCapture log;
    EXPECT_EQ(voice.GetRecordDir(), recordDir());
    EXPECT_EQ(voice.GetRecordDir(), recordDir());
    // Two calls but one log line: the folder is worked out on the first call and remembered.
    EXPECT_EQ(log.count("******CVoiceChatMgr m_sRecordDir:" + recordDir()), 1u);
}

// Voice file names may come from other players: nothing may be written or deleted outside the folder.
TEST_F(CVoiceChatMgrTest, NoFileOutsideTheRecordFolderIsWrittenOrDeleted)
{
    FakeDeviceServices device;
    setDeviceServices(&device);
    const std::string outside = dir.write("outside/keep.amr", "keep");
    fs::create_directories(recordDir());
    fs::create_symlink(dir.file("outside"), dir.file("Record/link"));
    // The names climb out with ".." and either slash, use a full path, hide the climb behind a
    // zero byte (25 is the full length with it), pass through a link, or name the folder itself.
    // Recordx merely begins with the same letters, so comparing the text without the separator
    // would accept it.
    for (const std::string& name : {std::string("../outside/keep.amr"), outside, std::string("in/../../outside/keep.amr"),
                                    std::string("..\\outside\\keep.amr"), std::string("in\\..\\..\\outside\\keep.amr"),
                                    std::string("a\0/../../outside/keep.amr", 25),
                                    std::string("link/keep.amr"), std::string(""), recordDir(), dir.str() + "Recordx"}) {
        SCOPED_TRACE(name);
        engine::LogCapture log;
        EXPECT_FALSE(voice.saveStreamBuff(name, stream("evil")));
        voice.DeleteVoiceFile(name);
        EXPECT_TRUE(log.contains("is not a file of the record folder"));
    }
    EXPECT_EQ(testsupport::readWholeFile(outside), "keep");
    EXPECT_FALSE(fs::exists(dir.file("Recordx")));
    // Deletion goes through the device services, so an empty list shows that no name was passed
    // on.
    EXPECT_TRUE(device.calls.empty());

    // names inside the folder, relative or full, are fine
    EXPECT_TRUE(voice.saveStreamBuff("a.amr", stream("a")));
    // A ".." is fine as long as the resolved path stays inside: sub/../b.amr is simply b.amr.
    EXPECT_TRUE(voice.saveStreamBuff(recordDir() + "sub/../b.amr", stream("b")));
    EXPECT_EQ(testsupport::readWholeFile(recordDir() + "a.amr"), "a");
    EXPECT_EQ(testsupport::readWholeFile(recordDir() + "b.amr"), "b");
    voice.DeleteVoiceFile("a.amr");
    voice.DeleteVoiceFile(recordDir() + "b.amr");
    EXPECT_EQ(device.calls, (std::vector<std::string>{"delete " + recordDir() + "a.amr", "delete " + recordDir() + "b.amr"}));
    // The device is a local object, so it must be unregistered before it goes out of scope.
    setDeviceServices(nullptr);
}

// A received voice saved under a name used before plays its own sound, not the one decoded earlier.
TEST_F(CVoiceChatMgrTest, VoiceSavedAgainUnderTheSameNamePlaysTheNewSound)
{
    const std::string file = recordDir() + "incoming.wav";
    ASSERT_TRUE(voice.saveStreamBuff(file, stream(testsupport::readWholeFile(makeSound("short.wav", 0.1)))));
    // Puts the 0.1 second sound into the engine's cache under this name. Unless that entry is
    // dropped once the file is saved again, the duration below would be 0.1 and not 0.4.
    ASSERT_TRUE(AudioEngine::preload(file));
    ASSERT_TRUE(voice.saveStreamBuff(file, stream(testsupport::readWholeFile(makeSound("long.wav", 0.4)))));
    voice.PlayVoice(file);
    EXPECT_NEAR(AudioEngine::getDuration(voice.GetVoiceId()), 0.4, 0.01);
}

} // namespace

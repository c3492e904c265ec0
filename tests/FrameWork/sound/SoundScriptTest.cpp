/*
 * Drives the sound and voice managers from Lua, the way game scripts do, and checks the outcome
 * both in script globals and in the audio engine. Values pass between separate script runs through
 * globals such as music, id and chat, since locals end with their chunk. Completion callbacks
 * arrive while the main thread's work is drained, so the tests that expect one drain until it
 * shows up and then a little longer to catch a repeat.
 */
#include "SoundTest.h"

#include "FrameWork/sound/CSoundMgr.h"
#include "engine/audio/AudioEngine.h"
#include "FrameWork/FW_Util/MyUtils.h"
#include "support/MainThreadWait.h"

#include <filesystem>

using engine::AudioEngine;
using engine::AudioState;

namespace {

// Seconds. Tests that wait for a sound to end by itself use this length so that they finish
// quickly.
constexpr double kShort = 0.05;

class SoundScriptTest : public SoundTest {
protected:
    // Makes the file and names it in the script global `name`.
    void soundFile(const char* name, const std::string& file, double seconds)
    {
        // The path goes into a single-quoted Lua string unescaped, so it must hold no quote or
        // backslash.
        run(std::string(name) + " = '" + makeSound(file, seconds) + "'");
    }
};

TEST_F(SoundScriptTest, ModuleHasBothManagersWithTheirMethods)
{
    const char* voiceMethods =
        "getInstance Init_XFSdk Start_Record Stop_Record Finish_Record Cancel_Record CanXFRecordAgain PlayVoice "
        "StopVoice StopVoiceByCallBack ForceStopVoice GlobalStopVoiceByCallBack ResetVoice SetLuaFuncRecord "
        "SetLuaFuncPlay SetLuaFuncMICVolume SetMICVolume GetVoiceDuration GetVoiceFile DeleteVoiceFile GetRecordDir "
        "getRecordStreamBuff saveStreamBuff Update Destroy";
    const char* soundMethods =
        "getInstance Init Destroy Update PlayBgm StopBgm PauseBgm ResumeBgm IsBgmPlaying GetCurretBgm SetBgmVolume "
        "GetBgmVolume PushBgm ClearBgmQueue PlayBgmsByOrder PlayBgmsByRandom PreloadBgm PlayEffect "
        "PlayEffectWithControl StopEffect StopAllEffects PauseEffect PauseAllEffects ResumeEffect ResumeAllEffects "
        "PreloadEffect UnloadEffect SetEffectsVolume GetEffectsVolume SetBgmAvailable GetBgmAvailable "
        "SetEffectsAvailable GetEffectsAvailable SetGlobalSoundAvailable GetGlobalSoundAvailable PauseAllSound "
        "ResumeAllSound SetMaxPlayNum SetFinishCallback AddToSoundList InitBattleSound SetBattleSoundFormat "
        "GetSoundPathById PlaySoundById StopSoundById ClearMediaIdList SetOnlyPlayRoleEff GetSoundFullPath";
    for (const auto& [cls, methods] : {std::pair{"CVoiceChatMgr", voiceMethods}, std::pair{"CSoundMgr", soundMethods}}) {
        // gmatch('%S+') splits the list at spaces, which is why the literals above end in one:
        // without it two names would merge into one. Absent methods are gathered and joined, so a
        // failure prints their names together instead of stopping at the first.
        run(std::string("missing = {} for name in ('") + methods + "'):gmatch('%S+') do "
            "if type(" + cls + "[name]) ~= 'function' then missing[#missing + 1] = name end end "
            "missing = table.concat(missing, ' ')");
        EXPECT_EQ(global("missing"), "") << cls;
    }
}

TEST_F(SoundScriptTest, ScriptHearsTheMusicAndAClick)
{
    soundFile("music", "bgm/title.ogg", 3.0);
    soundFile("click", "ui/click.wav", kShort);
    run("sound = CSoundMgr:getInstance() sound:PlayBgm(music, true)");
    EXPECT_TRUE(holds("sound:IsBgmPlaying()"));
    EXPECT_TRUE(holds("sound:GetCurretBgm() == music"));
    // Here 0 is a valid control number and not a failure: the click it stands for is playing after
    // the update below.
    EXPECT_EQ(run("return sound:PlayEffectWithControl(click, false)"), 0);
    // An effect requested with a control waits for an update. Without this call the music alone
    // would be playing and the count would be 1.
    CSoundMgr::instance()->Update();
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 2);
    EXPECT_EQ(run("return sound:PlayEffect('missing.wav', false)"), CSoundMgr::NOT_STARTED);
}

TEST_F(SoundScriptTest, FinishHandlerGetsTheAudioIdAndThePathOnce)
{
    soundFile("click", "click.wav", kShort);
    // The handle is created before the script below is built, because its number is pasted into
    // that script's text.
    const int handler = recordingHandler("ended");
    const int id = run("id = CSoundMgr:getInstance():PlayEffect(click, false) "
                       "CSoundMgr:getInstance():SetFinishCallback(id, " + std::to_string(handler) + ") return id");
    ASSERT_GE(id, 1);
    ASSERT_TRUE(testsupport::drainUntil([&] { return callCount() > 0; }));
    // The wait above ends at the first call; these extra 30 ms give a second one time to arrive
    // and fail the comparison.
    testsupport::drainFor(std::chrono::milliseconds(30));
    // With audio id 1 the expected text is "ended 1 " followed by the full path of click.wav.
    EXPECT_EQ(calls(), "ended " + std::to_string(id) + " " + dir.str() + "click.wav");

    // with the audio id alone the callback is cleared
    run("calls = {} id = CSoundMgr:getInstance():PlayEffect(click, false) "
        "CSoundMgr:getInstance():SetFinishCallback(id, " + std::to_string(handler) + ") "
        "CSoundMgr:getInstance():SetFinishCallback(id)");
    const int cleared = run("return id");
    // No callback will announce the end this time, so the test waits until the engine no longer
    // knows the id, then drains again before counting.
    ASSERT_TRUE(testsupport::drainUntil([&] { return AudioEngine::getState(cleared) == AudioState::ERROR; }));
    testsupport::drainFor(std::chrono::milliseconds(30));
    EXPECT_EQ(callCount(), 0);
}

TEST_F(SoundScriptTest, ScriptPlaysAVoiceAndIsToldOnceWhenItEnds)
{
    // The record folder is derived from this path, here the temporary folder plus "Record/", so it
    // is set before the script uses the voice manager.
    MyUtils_setSDCardPath(dir.str(), false);
    soundFile("message", "Record/msg.wav", kShort);
    run("chat = CVoiceChatMgr:getInstance() chat:SetLuaFuncPlay(" + std::to_string(recordingHandler("voice")) + ") "
        "chat:PlayVoice(message)");
    ASSERT_TRUE(testsupport::drainUntil([&] { return callCount() > 0; }));
    testsupport::drainFor(std::chrono::milliseconds(30));
    // The bare tag shows that the play handler is called without arguments.
    EXPECT_EQ(calls(), "voice");
    EXPECT_TRUE(holds("chat:GetRecordDir() == '" + dir.str() + "Record/'"));
    // With no recording made, the file lookup gives nil, while stopping gives an empty string.
    EXPECT_TRUE(holds("chat:GetVoiceFile('a', 1) == nil"));
    EXPECT_TRUE(holds("chat:Stop_Record() == ''"));
}

// The typical flow of a voice message: a received stream saved to the record folder and played,
// a recorded file read back into a stream to send.
TEST_F(SoundScriptTest, ScriptSavesAStreamAndReadsItBack)
{
    MyUtils_setSDCardPath(dir.str(), false);
    // It is a single chunk because stream and back are locals; what the checks below need is
    // stored in globals.
    run("chat = CVoiceChatMgr:getInstance() "
        "local stream = CStreamBuff:new() stream:InitByCopyData(5, 'hello') "
        "saved = chat:saveStreamBuff(chat:GetRecordDir() .. 'msg.amr', stream) "
        "local back = chat:getRecordStreamBuff(chat:GetRecordDir() .. 'msg.amr') "
        "text, size = back:GetBuff(), back:GetSize() "
        "refused = chat:saveStreamBuff('../msg.amr', stream) "
        "missing = chat:getRecordStreamBuff('none.amr') == nil");
    EXPECT_TRUE(holds("saved"));
    EXPECT_TRUE(holds("text == 'hello' and size == 5"));
    // Seen from the record folder, "../msg.amr" would land in the temporary folder itself. The
    // last check makes sure that nothing was written there despite the refusal.
    EXPECT_TRUE(holds("refused == false"));
    EXPECT_TRUE(holds("missing"));
    // The file holds the stream's five bytes and nothing else, with no header added.
    EXPECT_EQ(testsupport::readWholeFile(dir.file("Record/msg.amr")), "hello");
    EXPECT_FALSE(std::filesystem::exists(dir.file("msg.amr")));
}

} // namespace

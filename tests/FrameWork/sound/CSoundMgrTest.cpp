/*
 * Drives the sound manager singleton against the audio engine with small generated sound files and
 * checks both sides: what the manager reports and what the engine really plays. Music has one
 * current track, known by path and engine id, while effects either start at once or wait in a
 * queue that Update empties once per frame. Queued loops are addressed by control ids, which
 * GetMediaId turns into engine ids. The availability switches, pause and resume, and Init and
 * Destroy act on this shared state, so many tests check what survives each of them. An engine
 * state of ERROR is read throughout as "this id no longer plays".
 */
#include "SoundTest.h"

#include "FrameWork/sound/CSoundMgr.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/ui/Widget.h"
#include "FrameWork/FW_Util/MyUtils.h"
#include "support/MainThreadWait.h"

#include <cstdlib>
#include <vector>

using engine::AudioEngine;
using engine::AudioState;

namespace {

constexpr double kLong = 3.0;   // plays through any test
constexpr double kShort = 0.05; // ends within a few frames

// The manager is a singleton, yet several tests expect the first control id to be 1, so they rely
// on its state being fresh at the start of each test.
class CSoundMgrTest : public SoundTest {
protected:
    CSoundMgr& sound = *CSoundMgr::instance();

    AudioState bgmState() { return AudioEngine::getState(sound.GetBgmId()); }
};

// Playing the current track again is a no-op: same id, one audio, one log line. StopBgm clears
// both path and id, and that is what lets the same file start anew.
TEST_F(CSoundMgrTest, SameTrackIsNotRestartedUntilStopped)
{
    const std::string track = makeSound("bgm/a.wav", kLong);
    engine::LogCapture log;
    sound.PlayBgm(track, true);
    const int first = sound.GetBgmId();
    ASSERT_GE(first, 1);
    EXPECT_TRUE(sound.IsBgmPlaying());
    EXPECT_EQ(sound.GetCurretBgm(), track);
    EXPECT_TRUE(AudioEngine::isLoop(first));
    EXPECT_EQ(log.count("PlayBgm - 1 " + track), 1u);

    sound.PlayBgm(track, true);
    EXPECT_EQ(sound.GetBgmId(), first);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 1);

    sound.StopBgm(true);
    EXPECT_EQ(sound.GetBgmId(), -1);
    EXPECT_EQ(sound.GetCurretBgm(), "");
    EXPECT_EQ(AudioEngine::getState(first), AudioState::ERROR);
    sound.PlayBgm(track, false);
    // Engine ids grow, so a larger one proves a new playback and not the old one revived.
    EXPECT_GT(sound.GetBgmId(), first);
    EXPECT_TRUE(sound.IsBgmPlaying());
}

// A track not yet cached is decoded off the main thread: the call returns before it plays, the
// music counts as on meanwhile, and a pause asked for in between holds when it is ready.
TEST_F(CSoundMgrTest, MusicIsDecodedOffTheMainThreadAndCountsAsPlayingMeanwhile)
{
    const std::string track = makeSound("bgm/long.ogg", kLong);
    sound.PlayBgm(track, true);
    EXPECT_EQ(bgmState(), AudioState::INITIALIZING);
    EXPECT_TRUE(sound.IsBgmPlaying());
    ASSERT_TRUE(startsPlaying(sound.GetBgmId()));

    sound.StopBgm(true);
    // The first file is decoded by now and could start at once, so a second, uncached one is
    // needed to get a pause in before the sound is ready.
    const std::string other = makeSound("bgm/other.ogg", kLong);
    sound.PlayBgm(other, true);
    sound.PauseBgm();
    EXPECT_FALSE(sound.IsBgmPlaying());
    // A known duration is the sign that decoding has finished. Checking the state earlier would
    // only show that the track was still loading, not that the pause held.
    testsupport::drainUntil([&] { return AudioEngine::getDuration(sound.GetBgmId()) > 0; });
    EXPECT_EQ(bgmState(), AudioState::PAUSED);
    sound.ResumeBgm();
    EXPECT_TRUE(sound.IsBgmPlaying());
}

// Replacing a track ends the old one in the engine, but a file that can't be found must leave the
// id, the path and the playback of the current track as they were.
TEST_F(CSoundMgrTest, NewTrackReplacesTheCurrentOneAndAMissingOneChangesNothing)
{
    const std::string a = makeSound("a.wav", kLong);
    const std::string b = makeSound("b.ogg", kLong);
    sound.PlayBgm(a, true);
    const int first = sound.GetBgmId();
    sound.PlayBgm(b, true);
    EXPECT_EQ(AudioEngine::getState(first), AudioState::ERROR);
    EXPECT_EQ(sound.GetCurretBgm(), b);
    ASSERT_TRUE(startsPlaying(sound.GetBgmId()));
    // The measured length shows that the new file was really decoded and is the one behind the id.
    EXPECT_NEAR(AudioEngine::getDuration(sound.GetBgmId()), kLong, 0.01);

    const int second = sound.GetBgmId();
    sound.PlayBgm(dir.str() + "missing.wav", true);
    EXPECT_EQ(sound.GetBgmId(), second);
    EXPECT_EQ(sound.GetCurretBgm(), b);
    EXPECT_TRUE(sound.IsBgmPlaying());
}

// When a track runs out, the engine drops its id but the manager keeps both path and id. The
// same-track check therefore still matches, and a further PlayBgm starts nothing; StopBgm has to
// come first if the track is to be heard again.
TEST_F(CSoundMgrTest, TrackThatEndedByItselfStaysCurrent)
{
    const std::string track = makeSound("short.wav", kShort);
    sound.PlayBgm(track, false);
    const int id = sound.GetBgmId();
    ASSERT_TRUE(testsupport::drainUntil([&] { return AudioEngine::getState(id) == AudioState::ERROR; }));
    EXPECT_FALSE(sound.IsBgmPlaying());
    EXPECT_EQ(sound.GetCurretBgm(), track);
    sound.PlayBgm(track, false);
    EXPECT_EQ(sound.GetBgmId(), id);
}

TEST_F(CSoundMgrTest, PauseResumeAndVolumeOfTheMusic)
{
    sound.PlayBgm(makeSound("a.wav", kLong), true);
    sound.PauseBgm();
    EXPECT_EQ(bgmState(), AudioState::PAUSED);
    EXPECT_FALSE(sound.IsBgmPlaying());
    sound.ResumeBgm();
    EXPECT_TRUE(sound.IsBgmPlaying());
    sound.SetBgmVolume(0.25f);
    EXPECT_FLOAT_EQ(sound.GetBgmVolume(), 0.25f);
    // The volume has to reach the running playback, not just the manager's stored value.
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(sound.GetBgmId()), 0.25f);
}

// The result tells three outcomes apart: an engine id from 1 up when the effect starts,
// NOT_STARTED when the file is missing or the path empty, and 0 when effects are switched off.
// Switching them off also ends the loop already running.
TEST_F(CSoundMgrTest, PlayEffectResultsForSwitchesAndFiles)
{
    const std::string click = makeSound("click.wav", kLong);
    engine::LogCapture log;
    const int id = sound.PlayEffect(click, true);
    ASSERT_GE(id, 1);
    EXPECT_TRUE(startsPlaying(id));
    EXPECT_TRUE(AudioEngine::isLoop(id));
    EXPECT_TRUE(log.contains("PlayEffect " + click));

    EXPECT_EQ(sound.PlayEffect(dir.str() + "missing.wav", false), CSoundMgr::NOT_STARTED);
    EXPECT_EQ(sound.PlayEffect("", false), CSoundMgr::NOT_STARTED);
    sound.SetEffectsAvailable(false);
    EXPECT_EQ(AudioEngine::getState(id), AudioState::ERROR);
    EXPECT_EQ(sound.PlayEffect(click, false), 0);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

// PlayEffectWithControl just records a request, and the sound starts in the next Update. The slot
// holds one request per frame, so the second caller gets 0 and its sound is dropped rather than
// postponed.
TEST_F(CSoundMgrTest, OnlyTheFirstControlledPlayOfAFrameStarts)
{
    const std::string a = makeSound("a.wav", kLong);
    const std::string b = makeSound("b.wav", kLong);
    EXPECT_EQ(sound.PlayEffectWithControl(a, true), 1);
    EXPECT_EQ(sound.PlayEffectWithControl(b, true), 0);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);

    engine::LogCapture log;
    sound.Update();
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 1);
    EXPECT_TRUE(log.contains("PlayEffect " + a));
    EXPECT_FALSE(log.contains("PlayEffect " + b));
    EXPECT_TRUE(startsPlaying(sound.GetMediaId(1)));
    // The request was used up by the first Update; if it stayed in the slot, the effect would
    // start again every frame.
    sound.Update();
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 1);

    // a one-shot effect is queued the same way but gets no control id
    EXPECT_EQ(sound.PlayEffectWithControl(b, false), 0);
    sound.Update();
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 2);
    // 0 means "no control id", so it must not lead to the one-shot that was just started.
    EXPECT_EQ(sound.GetMediaId(0), -1);
}

// Two loops of the same file get separate control ids, so stopping is by id and not by path. Each
// request needs its own Update in between, since a frame accepts just one.
TEST_F(CSoundMgrTest, ControlIdsCountUpAndStopOnlyTheirOwnLoop)
{
    const std::string loop = makeSound("loop.wav", kLong);
    EXPECT_EQ(sound.PlayEffectWithControl(loop, true), 1);
    sound.Update();
    EXPECT_EQ(sound.PlayEffectWithControl(loop, true), 2);
    sound.Update();
    const int first = sound.GetMediaId(1);
    const int second = sound.GetMediaId(2);
    ASSERT_GE(first, 1);
    ASSERT_GT(second, first);

    sound.StopSoundById(1);
    EXPECT_EQ(AudioEngine::getState(first), AudioState::ERROR);
    EXPECT_TRUE(startsPlaying(second));
    EXPECT_EQ(sound.GetMediaId(1), -1);
    // Stopping an id that is already stopped, or one that was not handed out, must leave the other
    // loop alone.
    sound.StopSoundById(1);
    sound.StopSoundById(99);
    EXPECT_TRUE(startsPlaying(second));

    sound.ClearMediaIdList();
    EXPECT_EQ(sound.GetMediaId(2), -1);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    // Clearing the list ends the loops but does not restart the counter, so an old id held by a
    // caller can't come to mean a newer sound.
    EXPECT_EQ(sound.PlayEffectWithControl(loop, true), 3);
}

TEST_F(CSoundMgrTest, BattleSoundsByIdFollowTheRoleRule)
{
    // Battle sound paths are relative, so the temporary folder has to be a search path for the
    // files to be found.
    engine::FileUtils::getInstance().addSearchPath(dir.str());
    makeSound("assets/sound/BattleSound/7.wav", kLong);
    engine::LogCapture log;
    // The path is put together from folder, id and format without looking for the file: just 7.wav
    // exists here, yet the default .mp3 name is returned.
    EXPECT_EQ(sound.GetSoundPathById(7), "assets/sound/BattleSound/7.mp3");
    EXPECT_TRUE(log.contains("GetSoundPathById: assets/sound/BattleSound/7.mp3"));

    struct Case {
        bool onlyRole, isRole, plays;
    };
    // A sound is held back only when the role restriction is on and the sound is not a role's. The
    // call returns 0 in all three cases because one-shots get no control id, so the number of
    // playing sounds after Update is what tells them apart.
    for (const Case c : {Case{true, false, false}, Case{true, true, true}, Case{false, false, true}}) {
        SCOPED_TRACE(testing::Message() << "onlyRole " << c.onlyRole << " isRole " << c.isRole);
        // Ends the one-shot of the previous case, which would otherwise be counted in this one.
        AudioEngine::stopAll();
        sound.SetOnlyPlayRoleEff(c.onlyRole);
        sound.SetBattleSoundFormat(".wav");
        EXPECT_EQ(sound.PlaySoundById(7, false, c.isRole), 0);
        sound.Update();
        EXPECT_EQ(AudioEngine::getPlayingAudioCount(), c.plays ? 1 : 0);
    }
    const int control = sound.PlaySoundById(7, true, true);
    EXPECT_GE(control, 1);
    sound.Update();
    EXPECT_TRUE(log.contains("PlayEffect assets/sound/BattleSound/7.wav")); // found as it is named
    sound.StopSoundById(control);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 1); // the one-shot of the last case
}

// Playing does not use up the queue: after the last track the position goes back to the first,
// giving 0, 1, 2, 0, 1. The tracks do not loop, and each one replaces the one before, so a single
// audio remains.
TEST_F(CSoundMgrTest, QueueInOrderWrapsAround)
{
    const std::vector<std::string> tracks = {makeSound("q0.wav", kLong), makeSound("q1.wav", kLong),
                                             makeSound("q2.wav", kLong)};
    sound.PlayBgmsByOrder(); // an empty queue plays nothing
    EXPECT_EQ(sound.GetBgmId(), -1);
    for (const std::string& track : tracks)
        sound.PushBgm(track);
    for (const int expected : {0, 1, 2, 0, 1}) {
        sound.PlayBgmsByOrder();
        EXPECT_EQ(sound.GetCurretBgm(), tracks[expected]);
        EXPECT_TRUE(sound.IsBgmPlaying());
        EXPECT_FALSE(AudioEngine::isLoop(sound.GetBgmId()));
    }
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 1);
    // Clearing the queue leaves the current track in place, and playing from the now empty queue
    // does not change it.
    sound.ClearBgmQueue(true);
    sound.PlayBgmsByOrder();
    EXPECT_EQ(sound.GetCurretBgm(), tracks[1]);
}

// With one track a repeat can't be avoided, so the draw must accept it instead of drawing forever.
// With two tracks the ban on repeats makes them alternate.
TEST_F(CSoundMgrTest, RandomQueueOfOneOrTwoTracks)
{
    const std::string a = makeSound("a.wav", kLong);
    const std::string b = makeSound("b.wav", kLong);
    sound.PushBgm(a);
    sound.PlayBgmsByRandom();
    EXPECT_EQ(sound.GetCurretBgm(), a);
    sound.PlayBgmsByRandom();
    EXPECT_EQ(sound.GetCurretBgm(), a);

    sound.PushBgm(b);
    std::string last = sound.GetCurretBgm();
    for (int n = 0; n < 6; ++n) {
        sound.PlayBgmsByRandom();
        EXPECT_NE(sound.GetCurretBgm(), last) << "draw " << n;
        last = sound.GetCurretBgm();
    }
}

// The index is (r1 * r2 * r3) mod n over three lrand48 draws in unsigned 32-bit arithmetic, drawn
// again while it repeats the last one.
TEST_F(CSoundMgrTest, RandomQueueDrawsWithLrand48)
{
    std::vector<std::string> tracks;
    for (int n = 0; n < 5; ++n) {
        tracks.push_back(makeSound("t" + std::to_string(n) + ".wav", kLong));
        sound.PushBgm(tracks.back());
    }
    // The seed is set twice: first to record the sequence the test expects, then to rewind the
    // generator so that the manager draws the same numbers. Another lrand48 call after the second
    // seeding would shift them.
    srand48(20240131);
    std::vector<uint32_t> draws;
    for (int n = 0; n < 60; ++n)
        draws.push_back(static_cast<uint32_t>(lrand48()));
    srand48(20240131);

    size_t next = 0;
    // No index equals -1, so the first draw can't count as a repeat.
    int last = -1;
    for (int call = 0; call < 12; ++call) {
        int expected;
        do {
            // Each attempt takes three numbers, so 60 allow 20 attempts: 12 for the calls and 8
            // spare for repeats.
            ASSERT_LT(next + 2, draws.size());
            // The product must wrap at 32 bits before the modulo, as this changes the index: 65536
            // * 65536 * 1 wraps to 0 and gives index 0, while the full product 4294967296 would
            // give 1.
            expected = static_cast<int>((draws[next] * draws[next + 1] * draws[next + 2]) % 5u);
            next += 3;
        } while (expected == last);
        last = expected;
        sound.PlayBgmsByRandom();
        EXPECT_EQ(sound.GetCurretBgm(), tracks[expected]) << "call " << call;
    }
}

// Pausing turns effects off and resuming puts back the earlier setting. The "effects off" round
// matters most: a resume that simply switched effects on would override the player's choice. The
// click sounds of widgets follow the same switch.
TEST_F(CSoundMgrTest, PauseAndResumeOfAllSoundRestoreTheEffectsSwitch)
{
    for (const bool effectsOn : {true, false}) {
        SCOPED_TRACE(effectsOn ? "effects on" : "effects off");
        sound.SetEffectsAvailable(effectsOn);
        EXPECT_EQ(engine::Widget::areClickSoundsEnabled(), effectsOn);
        sound.PauseAllSound();
        EXPECT_FALSE(sound.GetEffectsAvailable());
        EXPECT_FALSE(engine::Widget::areClickSoundsEnabled());
        sound.ResumeAllSound();
        EXPECT_EQ(sound.GetEffectsAvailable(), effectsOn);
        EXPECT_EQ(engine::Widget::areClickSoundsEnabled(), effectsOn);
    }
}

// Going to the background pauses the music and ends the effects; coming back resumes the music.
TEST_F(CSoundMgrTest, BackgroundPausesTheMusicAndEndsTheEffects)
{
    const std::string track = makeSound("bgm.wav", kLong);
    sound.PlayBgm(track, true);
    const int music = sound.GetBgmId();
    const int effect = sound.PlayEffect(makeSound("loop.wav", kLong), true);
    ASSERT_GE(effect, 1);

    sound.PauseAllSound();
    EXPECT_EQ(AudioEngine::getState(music), AudioState::PAUSED);
    EXPECT_EQ(AudioEngine::getState(effect), AudioState::ERROR);
    // The pause has switched effects off, hence 0, the result for a switched-off effect, and not a
    // failure to start.
    EXPECT_EQ(sound.PlayEffect(track, false), 0);

    sound.ResumeAllSound();
    EXPECT_TRUE(startsPlaying(music));
    // The same id shows that the music went on from its pause and was not started over.
    EXPECT_EQ(sound.GetBgmId(), music);
    EXPECT_EQ(sound.GetCurretBgm(), track);
    EXPECT_GE(sound.PlayEffect(track, false), 1);
}

TEST_F(CSoundMgrTest, EffectsSwitchLeavesTheMusicPlaying)
{
    sound.PlayBgm(makeSound("bgm.wav", kLong), true);
    sound.SetEffectsAvailable(false);
    EXPECT_TRUE(sound.IsBgmPlaying());
    // Unlike a pause, switching music off also forgets the current track.
    sound.SetBgmAvailable(false);
    EXPECT_FALSE(sound.IsBgmPlaying());
    EXPECT_EQ(sound.GetCurretBgm(), "");
}

TEST_F(CSoundMgrTest, StopAllEffectsStopsTheMusicToo)
{
    sound.PlayBgm(makeSound("bgm.wav", kLong), true);
    const int effect = sound.PlayEffect(makeSound("fx.wav", kLong), false);
    sound.StopAllEffects();
    EXPECT_EQ(AudioEngine::getState(effect), AudioState::ERROR);
    EXPECT_FALSE(sound.IsBgmPlaying());
}

// Switching all sound off also turns off the music and effects switches and brings both volumes to
// 0, and the single switches can't be changed meanwhile. Switching it on again restores the
// effects volume, but music and effects stay off until each is enabled by itself.
TEST_F(CSoundMgrTest, GlobalSwitchFreezesSoundAndLeavesMusicAndEffectsOff)
{
    const std::string track = makeSound("bgm.wav", kLong);
    const std::string fx = makeSound("fx.wav", kLong);
    sound.PlayBgm(track, true);
    const int effect = sound.PlayEffect(fx, true);

    sound.SetGlobalSoundAvailable(false);
    EXPECT_FALSE(sound.GetGlobalSoundAvailable());
    EXPECT_FALSE(sound.GetBgmAvailable());
    EXPECT_FALSE(sound.GetEffectsAvailable());
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    EXPECT_EQ(AudioEngine::getState(effect), AudioState::ERROR);
    EXPECT_FLOAT_EQ(sound.GetBgmVolume(), 0.0f);
    EXPECT_FLOAT_EQ(sound.GetEffectsVolume(), 0.0f);
    sound.SetBgmAvailable(true); // frozen while all sound is off
    EXPECT_FALSE(sound.GetBgmAvailable());
    sound.PlayBgm(track, true);
    EXPECT_EQ(sound.PlayEffect(fx, false), 0);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);

    sound.SetGlobalSoundAvailable(true);
    EXPECT_FLOAT_EQ(sound.GetEffectsVolume(), 1.0f);
    sound.PlayBgm(track, true);
    EXPECT_EQ(sound.GetBgmId(), -1);
    sound.SetBgmAvailable(true);
    sound.PlayBgm(track, true);
    EXPECT_TRUE(sound.IsBgmPlaying());
    EXPECT_EQ(sound.PlayEffect(fx, false), 0);
    sound.SetEffectsAvailable(true);
    EXPECT_GE(sound.PlayEffect(fx, false), 1);
}

// A path that can be found is returned as given. Otherwise a leading "res/" gives way to the
// downloaded assets folder, so res/sound/ui/b.wav becomes downloaded/sound/ui/b.wav, and the
// result is empty when nothing is there either.
TEST_F(CSoundMgrTest, SoundFullPathFallsBackToTheDownloadedAssets)
{
    MyUtils_setAssetsPath(dir.str() + "downloaded/");
    const std::string packaged = makeSound("packaged/sound/a.wav", kShort);
    const std::string downloaded = makeSound("downloaded/sound/ui/b.wav", kShort);
    makeSound("downloaded/c.wav", kShort);
    struct Case {
        std::string path, expected;
    };
    // the assets folder is also a search path, so its files are found as they are named
    for (const Case& c : {Case{packaged, packaged}, Case{"res/sound/ui/b.wav", downloaded}, Case{"c.wav", "c.wav"},
                          Case{"res/sound/none.wav", ""}, Case{"", ""}})
        EXPECT_EQ(sound.GetSoundFullPath(c.path), c.expected) << c.path;
}

// Init stops the music and sets the battle format back to .mp3, but controlled loops and the music
// queue survive it. Had the control ids been dropped, the running loop could no longer be stopped
// by its id.
TEST_F(CSoundMgrTest, InitForgetsNothingThatStillPlays)
{
    sound.PlayBgm(makeSound("bgm.wav", kLong), true);
    const int music = sound.GetBgmId();
    const std::string loop = makeSound("loop.wav", kLong);
    sound.PlayEffectWithControl(loop, true);
    sound.Update();
    const int controlled = sound.GetMediaId(1);
    sound.PushBgm(loop);
    sound.SetBattleSoundFormat(".ogg");

    sound.Init();
    EXPECT_EQ(AudioEngine::getState(music), AudioState::ERROR);
    EXPECT_EQ(sound.GetBgmId(), -1);
    EXPECT_EQ(sound.GetCurretBgm(), "");
    EXPECT_EQ(sound.GetSoundPathById(1), "assets/sound/BattleSound/1.mp3");
    EXPECT_EQ(sound.GetMediaId(1), controlled);
    sound.StopSoundById(1);
    EXPECT_EQ(AudioEngine::getState(controlled), AudioState::ERROR);
    sound.PlayBgmsByOrder();
    EXPECT_EQ(sound.GetCurretBgm(), loop);
}

TEST_F(CSoundMgrTest, DestroyStopsEverythingAndDropsTheQueues)
{
    const std::string track = makeSound("bgm.wav", kLong);
    sound.PlayBgm(track, true);
    sound.PushBgm(track);
    const int effect = sound.PlayEffect(track, true);
    // Left without an Update on purpose, so that a request is still pending when Destroy runs; the
    // Update after it must find nothing to start.
    sound.PlayEffectWithControl(track, true);

    sound.Destroy();
    EXPECT_EQ(AudioEngine::getState(effect), AudioState::ERROR);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    EXPECT_EQ(sound.GetCurretBgm(), "");
    sound.Update();
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    sound.PlayBgmsByOrder();
    EXPECT_EQ(sound.GetBgmId(), -1);
}

TEST_F(CSoundMgrTest, FinishCallbackRunsOnceWhenTheSoundEnds)
{
    const std::string click = makeSound("click.wav", kShort);
    const int id = sound.PlayEffect(click, false);
    std::vector<std::string> ends;
    sound.SetFinishCallback(id, [&](int audioId, const std::string& path) {
        ends.push_back(std::to_string(audioId) + " " + path);
    });
    ASSERT_TRUE(testsupport::drainUntil([&] { return !ends.empty(); }));
    // Keeps the main thread running a little longer, so that a second call of the callback would
    // show up in the list.
    testsupport::drainFor(std::chrono::milliseconds(30));
    EXPECT_EQ(ends, std::vector<std::string>{std::to_string(id) + " " + click});
}

} // namespace

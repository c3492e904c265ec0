/*
 * Plays short generated sounds through the static AudioEngine functions and checks states, times,
 * volumes, caching and finish callbacks. The base fixture marks the test thread as the main thread
 * and makes play decode within the call, while the derived async fixture turns loader-thread
 * decoding back on. Tests write sounds into a temporary directory, start them, then drain
 * main-thread work until a condition holds or a time has passed, since finishes and loader results
 * show up only while draining. Timing checks compare a steady clock with nominal lengths, less an
 * allowance for the mixer's lead. Volume checks read the mixed samples themselves through a
 * post-mix hook.
 */
#include "engine/audio/AudioEngine.h"

#include "SoundFixtures.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/resources/FileUtils.h"
#include "support/MainThreadWait.h"
#include "support/TempDir.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

using engine::AudioEngine;
using engine::AudioState;
using soundfixtures::Tone;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// The mixer fills its buffer (1024 frames, about 23 ms) ahead of the device, so a sound's end can
// be noticed up to one buffer before its nominal length has passed, and a pause can take effect
// up to one buffer late.
constexpr double kMixAheadSeconds = 0.03;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One run of a finish callback. afterSeconds counts from the watchFinish call rather than from
// play, so it can be slightly shorter than the time since the sound was started.
struct Finish {
    int audioId = 0;
    std::string path;
    std::thread::id thread;
    double afterSeconds = 0;
};

// Decoding within play: these tests pin the synchronous path (the loader-thread path, the
// default, has its own fixture below).
class AudioEngineTest : public ::testing::Test {
protected:
    // GoogleTest runs SetUp, the test body and TearDown on the same thread, so the thread marked
    // here is the one the tests later compare callbacks against.
    void SetUp() override
    {
        engine::markMainThread();
        AudioEngine::setDecodeOnLoaderThreads(false);
    }
    void TearDown() override
    {
        // Callbacks still registered here may refer to locals of the test body, which are already
        // gone, so nothing may drain the main thread before end() has dropped the sounds. The
        // decode mode is static and outlives the fixture, so it goes back to its default for
        // whichever test runs next.
        AudioEngine::end();
        AudioEngine::setDecodeOnLoaderThreads(true);
    }

    // Writing the same name again replaces the earlier contents, which the uncache test uses to
    // tell cached data from the file on disk.
    std::string writeWav(const std::string& name, const Tone& tone) { return dir.write(name, soundfixtures::makeWav(tone)); }

    // Registers a finish callback that records when and where it ran.
    void watchFinish(int audioId, std::vector<Finish>& finishes)
    {
        // The start time is copied into the callback, but the vector is captured by reference, so
        // it must outlive the sound or at least the last drain that could run the callback.
        const auto start = Clock::now();
        AudioEngine::setFinishCallback(audioId, [&finishes, start](int id, const std::string& path) {
            finishes.push_back({id, path, std::this_thread::get_id(), secondsSince(start)});
        });
    }

    // GoogleTest builds a new fixture object for each test, so tests can reuse names such as
    // tone.wav without meeting one another's files.
    testsupport::TempDir dir;
};

TEST_F(AudioEngineTest, GeneratedWavFinishesOnTheMainThreadAfterItsLength)
{
    const std::string path = writeWav("tone.wav", {.seconds = 0.2});
    const int id = AudioEngine::play(path);
    ASSERT_GE(id, 1);
    std::vector<Finish> finishes;
    // Setting the callback after play is early enough because nothing has drained in between, so
    // even a very short sound could not have reported its end yet.
    watchFinish(id, finishes);

    EXPECT_EQ(AudioEngine::getState(id), AudioState::PLAYING);
    EXPECT_NEAR(AudioEngine::getDuration(id), 0.2f, 0.001f);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 1);

    ASSERT_TRUE(testsupport::drainUntil([&] { return !finishes.empty(); }));
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0].audioId, id);
    EXPECT_EQ(finishes[0].path, path);
    EXPECT_EQ(finishes[0].thread, std::this_thread::get_id());
    // The earliest accepted end is 0.2 - 0.03 = 0.17 s. There is no matching upper bound, so a
    // slow machine does not fail the test here.
    EXPECT_GE(finishes[0].afterSeconds, 0.2 - kMixAheadSeconds);
    // A finished sound's id is forgotten, so it answers ERROR just like an id that was never
    // handed out.
    EXPECT_EQ(AudioEngine::getState(id), AudioState::ERROR);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);

    // Draining on after the end would bring out a second delivery of the same finish.
    testsupport::drainFor(50ms);
    EXPECT_EQ(finishes.size(), 1u);
}

TEST_F(AudioEngineTest, FinishCallbackMayStartTheNextSound)
{
    const std::string first = writeWav("first.wav", {.seconds = 0.1});
    const std::string second = writeWav("second.wav", {.seconds = 0.1});
    std::vector<Finish> finishes;
    int secondId = AudioEngine::INVALID_AUDIO_ID;
    const int firstId = AudioEngine::play(first);
    ASSERT_GE(firstId, 1);
    // The callback calls back into the engine while the first sound's end is being handled, so
    // play and setFinishCallback must both work from there. It records nothing itself, which means
    // the wait below ends only when the second sound finishes.
    AudioEngine::setFinishCallback(firstId, [&](int, const std::string&) {
        secondId = AudioEngine::play(second);
        watchFinish(secondId, finishes);
    });

    ASSERT_TRUE(testsupport::drainUntil([&] { return !finishes.empty(); }));
    EXPECT_GT(secondId, firstId);
    EXPECT_EQ(finishes[0].audioId, secondId);
    EXPECT_EQ(finishes[0].path, second);
}

// The maker is a plain function pointer, so the lambdas in the table must not capture anything.
// The tolerance applies to the reported duration only; the finish time uses the mixer allowance
// instead.
struct FormatCase {
    const char* name;
    std::string (*make)();
    double seconds;
    double tolerance;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages in
// place of the struct's raw bytes. It has to stay in the same namespace as FormatCase.
void PrintTo(const FormatCase& format, std::ostream* out) { *out << format.name; }

class AudioFormatTest : public AudioEngineTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(AudioFormatTest, DecodesAndPlaysToTheEnd)
{
    const FormatCase& format = GetParam();
    const std::string bytes = format.make();
    // The Ogg and MP3 makers return an empty string when their encoder is not built in, so such a
    // build stops here with a clear message rather than with a decoding error.
    ASSERT_FALSE(bytes.empty()) << "the " << format.name << " encoder made nothing";
    // A misleading extension: the content decides how a file is decoded.
    const std::string path = dir.write(std::string("sound_") + format.name + ".bin", bytes);

    // Preloading first means a decoding failure shows up here, apart from any trouble in starting
    // the sound.
    ASSERT_TRUE(AudioEngine::preload(path));
    const int id = AudioEngine::play(path);
    ASSERT_GE(id, 1);
    std::vector<Finish> finishes;
    watchFinish(id, finishes);
    EXPECT_NEAR(AudioEngine::getDuration(id), format.seconds, format.tolerance);

    // A correct duration needs only a successful decode. Waiting for the position to pass 0.05 s
    // shows that the sound is really being played before its end is awaited.
    ASSERT_TRUE(testsupport::drainUntil([&] { return AudioEngine::getCurrentTime(id) > 0.05f; }));
    ASSERT_TRUE(testsupport::drainUntil([&] { return !finishes.empty(); }));
    EXPECT_GE(finishes[0].afterSeconds, format.seconds - kMixAheadSeconds);
}

// The last lambda turns each name into part of the test's name, so names must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Formats, AudioFormatTest,
    ::testing::Values(
        FormatCase{"wav16stereo48k", [] { return soundfixtures::makeWav({.seconds = 0.25, .rate = 48000, .channels = 2}); }, 0.25, 0.002},
        FormatCase{"wav8mono22k", [] { return soundfixtures::makeWav({.seconds = 0.25, .rate = 22050}, 8); }, 0.25, 0.002},
        // Lossy encoders pad the last block, so the decoded length is a little longer.
        FormatCase{"ogg", [] { return soundfixtures::makeOgg({.seconds = 0.25}); }, 0.25, 0.03},
        FormatCase{"mp3", [] { return soundfixtures::makeMp3({.seconds = 0.25}); }, 0.25, 0.08}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioEngineTest, PauseHoldsThePositionAndDelaysTheEnd)
{
    const int id = AudioEngine::play(writeWav("tone.wav", {.seconds = 0.3}));
    ASSERT_GE(id, 1);
    std::vector<Finish> finishes;
    watchFinish(id, finishes);
    // Pausing only after the position has moved makes the held value a real mid-sound position; a
    // pause at zero could not be told from a sound that never started.
    ASSERT_TRUE(testsupport::drainUntil([&] { return AudioEngine::getCurrentTime(id) > 0.05f; }));

    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngine::getState(id), AudioState::PAUSED);
    const float heldAt = AudioEngine::getCurrentTime(id);
    testsupport::drainFor(200ms);
    // Exact equality is intended: a paused position must not creep at all, however long the main
    // thread keeps draining.
    EXPECT_EQ(AudioEngine::getCurrentTime(id), heldAt);
    EXPECT_TRUE(finishes.empty());

    AudioEngine::resume(id);
    EXPECT_EQ(AudioEngine::getState(id), AudioState::PLAYING);
    ASSERT_TRUE(testsupport::drainUntil([&] { return !finishes.empty(); }));
    // The 0.3 s of sound plus the 0.2 s pause give 0.5 s. One buffer is allowed for the pause
    // taking hold late and one for the end being noticed early, so the bound is 0.5 - 0.06 = 0.44
    // s.
    EXPECT_GE(finishes[0].afterSeconds, 0.3 + 0.2 - 2 * kMixAheadSeconds);
}

TEST_F(AudioEngineTest, PauseAllAndResumeAllActOnEverySound)
{
    const std::string path = writeWav("tone.wav", {.seconds = 0.5});
    const int first = AudioEngine::play(path);
    // One sound is a one-shot and the other loops, so both kinds are covered by the calls that act
    // on all sounds.
    const int second = AudioEngine::play(path, true);
    AudioEngine::pauseAll();
    EXPECT_EQ(AudioEngine::getState(first), AudioState::PAUSED);
    EXPECT_EQ(AudioEngine::getState(second), AudioState::PAUSED);
    AudioEngine::resumeAll();
    EXPECT_EQ(AudioEngine::getState(first), AudioState::PLAYING);
    EXPECT_EQ(AudioEngine::getState(second), AudioState::PLAYING);
}

TEST_F(AudioEngineTest, StoppedSoundsNeverCallTheirFinishCallback)
{
    const std::string path = writeWav("tone.wav", {.seconds = 0.1});
    std::vector<Finish> finishes;
    const int stopped = AudioEngine::play(path);
    // Braced initialisers are evaluated left to right, so others[1] holds the newest id. The
    // comparison with the next id further down relies on that.
    const int others[] = {AudioEngine::play(path), AudioEngine::play(path, true)};
    watchFinish(stopped, finishes);
    for (const int id : others)
        watchFinish(id, finishes);

    AudioEngine::stop(stopped);
    EXPECT_EQ(AudioEngine::getState(stopped), AudioState::ERROR);
    AudioEngine::stopAll();
    for (const int id : others)
        EXPECT_EQ(AudioEngine::getState(id), AudioState::ERROR);

    // 250 ms is well past the 0.1 s length, so a finish that survived stop or stopAll would have
    // been delivered by now.
    testsupport::drainFor(250ms);
    EXPECT_TRUE(finishes.empty());
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    // Ids are never handed out twice, so a late call with an old id cannot touch a new sound.
    const int next = AudioEngine::play(path);
    EXPECT_GT(next, others[1]);
    AudioEngine::stop(stopped);
    EXPECT_EQ(AudioEngine::getState(next), AudioState::PLAYING);
}

TEST_F(AudioEngineTest, UnknownIdsAreIgnored)
{
    // Successful plays give ids from 1 upwards, so the first two values can never name a sound,
    // and 12345 is far beyond what these tests start.
    for (const int id : {AudioEngine::INVALID_AUDIO_ID, 0, 12345}) {
        SCOPED_TRACE(id);
        AudioEngine::pause(id);
        AudioEngine::resume(id);
        AudioEngine::setVolume(id, 0.5f);
        AudioEngine::setLoop(id, true);
        // The callback fails the test if it ever runs, so registering it for an unknown id must
        // not leave it attached to anything.
        AudioEngine::setFinishCallback(id, [](int, const std::string&) { FAIL(); });
        AudioEngine::stop(id);
        EXPECT_EQ(AudioEngine::getState(id), AudioState::ERROR);
        EXPECT_EQ(AudioEngine::getVolume(id), 0.0f);
        EXPECT_FALSE(AudioEngine::isLoop(id));
        EXPECT_EQ(AudioEngine::getDuration(id), AudioEngine::TIME_UNKNOWN);
        EXPECT_EQ(AudioEngine::getCurrentTime(id), AudioEngine::TIME_UNKNOWN);
    }
}

TEST_F(AudioEngineTest, InstanceLimitRefusesSoundsUntilOneStops)
{
    const std::string path = writeWav("tone.wav", {.seconds = 1.0});
    AudioEngine::setMaxAudioInstance(2);
    const int first = AudioEngine::play(path);
    const int paused = AudioEngine::play(path);
    ASSERT_GE(first, 1);
    ASSERT_GE(paused, 1);
    // A paused sound keeps its place: with a limit of 2, one playing and one paused sound are
    // enough to refuse the third.
    AudioEngine::pause(paused);

    engine::LogCapture log;
    EXPECT_EQ(AudioEngine::play(path), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_TRUE(log.contains("2 sounds already playing"));

    // Stopping one sound frees its place at once, without a drain. The count is then 2 again, the
    // paused sound plus the new one.
    AudioEngine::stop(first);
    EXPECT_GE(AudioEngine::play(path), 1);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 2);
}

TEST_F(AudioEngineTest, MoreSoundsThanInitialChannelsPlayTogether)
{
    const std::string path = writeWav("tone.wav", {.seconds = 1.0});
    // SDL_mixer starts out with 8 mixing channels, so 40 sounds at once work only if more are
    // allocated along the way. The 1 s length keeps the first sound alive until the last has been
    // checked.
    AudioEngine::setMaxAudioInstance(40);
    std::vector<int> ids;
    for (int i = 0; i < 40; ++i)
        ids.push_back(AudioEngine::play(path));
    for (const int id : ids)
        EXPECT_EQ(AudioEngine::getState(id), AudioState::PLAYING);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 40);
}

TEST_F(AudioEngineTest, LoopingSoundPlaysUntilLoopingIsSwitchedOff)
{
    const int id = AudioEngine::play(writeWav("tone.wav", {.seconds = 0.15}), true);
    ASSERT_GE(id, 1);
    std::vector<Finish> finishes;
    watchFinish(id, finishes);

    // 400 ms covers two full passes of 0.15 s and part of a third, so a finish reported at the end
    // of a pass would be seen.
    testsupport::drainFor(400ms);
    EXPECT_TRUE(finishes.empty());
    EXPECT_EQ(AudioEngine::getState(id), AudioState::PLAYING);
    EXPECT_TRUE(AudioEngine::isLoop(id));
    // The position restarts with each pass: after about 0.4 s it should read near 0.1 s, not 0.4
    // s.
    EXPECT_LT(AudioEngine::getCurrentTime(id), 0.15f);

    // Read before looping is switched off, because it sets the expected end. With the position at
    // 0.1 s, 0.05 s is left, so the finish must come between about 0.02 s and 0.2 s later.
    const double leftInPass = AudioEngine::getDuration(id) - AudioEngine::getCurrentTime(id);
    AudioEngine::setLoop(id, false);
    const auto switchedOff = Clock::now();
    ASSERT_TRUE(testsupport::drainUntil([&] { return !finishes.empty(); }));
    // The pass that was playing ends normally, and no further pass starts.
    EXPECT_GE(secondsSince(switchedOff), leftInPass - kMixAheadSeconds);
    // One more pass would add a whole 0.15 s, which is what this upper bound rules out.
    EXPECT_LT(secondsSince(switchedOff), leftInPass + 0.15);
}

TEST_F(AudioEngineTest, OneShotSoundSwitchedToLoopingStartsAgain)
{
    const int id = AudioEngine::play(writeWav("tone.wav", {.seconds = 0.1}));
    std::vector<Finish> finishes;
    watchFinish(id, finishes);
    // The sound is already running as a one-shot when this is called, so the change has to reach a
    // sound in progress. The 350 ms drain then spans more than three lengths without a finish.
    AudioEngine::setLoop(id, true);

    testsupport::drainFor(350ms);
    EXPECT_TRUE(finishes.empty());
    EXPECT_EQ(AudioEngine::getState(id), AudioState::PLAYING);
    AudioEngine::setLoop(id, false);
    // The callback set before both loop changes is still in place and runs once the last pass
    // ends.
    ASSERT_TRUE(testsupport::drainUntil([&] { return !finishes.empty(); }));
}

// The mixer's output is watched directly, so volume and pause are checked where they matter.
class MixedOutputPeak {
public:
    // SDL_mixer keeps a single post-mix hook for the whole process, so a second instance would
    // silently replace the first. The hook holds a raw pointer to this object, which is why the
    // destructor has to remove it.
    MixedOutputPeak() { Mix_SetPostMix(&MixedOutputPeak::measure, this); }
    ~MixedOutputPeak() { Mix_SetPostMix(nullptr, nullptr); }

    // The loudest sample mixed during a fresh window of the given length.
    int over(std::chrono::milliseconds window)
    {
        testsupport::drainFor(30ms); // let buffers mixed before the change drain out
        // Clearing the peak only after the settling drain matters: done earlier, buffers mixed at
        // the old volume would raise the result.
        _peak.store(0);
        testsupport::drainFor(window);
        return _peak.load();
    }

private:
    // Called by the mixer on its audio thread, so it touches nothing but the atomic peak. The
    // length is in bytes and the samples are read as signed 16-bit, hence half as many samples,
    // with channels interleaved.
    static void measure(void* self, Uint8* stream, int length)
    {
        const auto* samples = reinterpret_cast<const Sint16*>(stream);
        int bufferPeak = 0;
        for (int i = 0; i < length / 2; ++i)
            bufferPeak = std::max(bufferPeak, std::abs(int(samples[i])));
        auto& peak = static_cast<MixedOutputPeak*>(self)->_peak;
        int seen = peak.load();
        // An atomic maximum. A failed exchange reloads seen, and the loop ends once the stored
        // peak is at least this buffer's. If over() resets 4096 to 0 just before an exchange to
        // 8192, the exchange fails, seen becomes 0 and the next try stores 8192.
        while (bufferPeak > seen && !peak.compare_exchange_weak(seen, bufferPeak)) {
        }
    }

    std::atomic<int> _peak{0};
};

TEST_F(AudioEngineTest, VolumeAndPauseShapeTheMixedOutput)
{
    // A square wave sits at plus or minus its amplitude in each sample, so any window catches the
    // peak: 0.5 * 32767 rounds to 16384. Looping keeps it sounding through all the measurements.
    const int id = AudioEngine::play(writeWav("square.wav", {.seconds = 2.0, .amplitude = 0.5, .wave = soundfixtures::Wave::Square}), true);
    ASSERT_GE(id, 1);
    MixedOutputPeak output;
    const int full = output.over(60ms);
    EXPECT_NEAR(full, 16384, 200);

    AudioEngine::setVolume(id, 0.25f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 0.25f);
    EXPECT_NEAR(output.over(60ms), full / 4, 200);

    // Volumes are clamped to 0..1, so 3.0 reads back as 1.0 and -1.0 as 0.0.
    AudioEngine::setVolume(id, 3.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 1.0f);
    // The volume is full at this point, so the silence measured next can only come from the pause.
    // After the resume below it is the other way round: the sound runs and only the zero volume
    // silences it.
    AudioEngine::pause(id);
    EXPECT_EQ(output.over(60ms), 0);

    AudioEngine::resume(id);
    AudioEngine::setVolume(id, -1.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 0.0f);
    EXPECT_EQ(output.over(60ms), 0);
}

TEST_F(AudioEngineTest, PlayStartsAtTheGivenVolume)
{
    const int id = AudioEngine::play(writeWav("square.wav", {.seconds = 1.0, .amplitude = 0.5, .wave = soundfixtures::Wave::Square}), false, 0.5f);
    MixedOutputPeak output;
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 0.5f);
    // Half of the 16384 peak is 8192. The volume was passed to play and never set separately.
    EXPECT_NEAR(output.over(60ms), 8192, 200);
}

TEST_F(AudioEngineTest, UncacheStopsTheFileAndDecodesItAgainNextTime)
{
    const std::string path = writeWav("tone.wav", {.seconds = 0.2});
    ASSERT_TRUE(AudioEngine::preload(path));
    // The file on disk now lasts 0.4 s while the cache still holds the 0.2 s version, so the
    // reported duration tells which of the two was played.
    writeWav("tone.wav", {.seconds = 0.4});
    const std::string other = writeWav("other.wav", {.seconds = 0.5});

    const int cached = AudioEngine::play(path);
    const int unrelated = AudioEngine::play(other);
    std::vector<Finish> finishes;
    watchFinish(cached, finishes);
    EXPECT_NEAR(AudioEngine::getDuration(cached), 0.2f, 0.001f);

    // Dropping a file from the cache also stops the sounds that play it, but leaves sounds from
    // other files running.
    AudioEngine::uncache(path);
    EXPECT_EQ(AudioEngine::getState(cached), AudioState::ERROR);
    EXPECT_EQ(AudioEngine::getState(unrelated), AudioState::PLAYING);
    const int fresh = AudioEngine::play(path);
    EXPECT_NEAR(AudioEngine::getDuration(fresh), 0.4f, 0.001f);

    AudioEngine::uncacheAll();
    EXPECT_EQ(AudioEngine::getState(fresh), AudioState::ERROR);
    EXPECT_EQ(AudioEngine::getState(unrelated), AudioState::ERROR);
    // A sound ended by uncache counts as stopped rather than finished, so its callback must stay
    // silent.
    testsupport::drainFor(50ms);
    EXPECT_TRUE(finishes.empty());
}

TEST_F(AudioEngineTest, RelativeNamesAreFoundThroughTheSearchPaths)
{
    engine::FileUtils::getInstance().setSearchPaths({dir.str()});
    writeWav("sound/tone.wav", {.seconds = 0.1});
    const int id = AudioEngine::play("sound/tone.wav");
    ASSERT_GE(id, 1);
    std::vector<Finish> finishes;
    watchFinish(id, finishes);
    ASSERT_TRUE(testsupport::drainUntil([&] { return !finishes.empty(); }));
    // The callback receives the name exactly as it was given to play, not the full path it was
    // resolved to.
    EXPECT_EQ(finishes[0].path, "sound/tone.wav");

    // The same file named by its full path shares the cache entry, so either name drops it.
    const int byFullPath = AudioEngine::play(dir.file("sound/tone.wav").string(), true);
    AudioEngine::uncache("sound/tone.wav");
    EXPECT_EQ(AudioEngine::getState(byFullPath), AudioState::ERROR);
    // The search path lives in a process-wide instance, so it is discarded here to keep later
    // tests from searching this test's directory.
    engine::FileUtils::destroyInstance();
}

TEST_F(AudioEngineTest, UnplayableFilesGiveTheInvalidId)
{
    // Each file must fail in both play and preload, with the expected reason logged. The cut WAV
    // keeps 30 bytes and so ends inside its format block, which spans bytes 20 to 35.
    const struct {
        std::string path;
        const char* logged;
    } cases[] = {
        {"", "empty path"},
        {dir.file("missing.wav").string(), "cannot read"},
        {dir.write("empty.wav", ""), "cannot read"},
        {dir.write("noise.ogg", std::string(4096, '\x5a')), "cannot decode"},
        {dir.write("cut.wav", soundfixtures::makeWav({.seconds = 0.2}).substr(0, 30)), "cannot decode"},
        // Too short for any header: the mixer's failure path that keeps its source open.
        {dir.write("tiny.wav", "not a sound"), "cannot decode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A new capture for each case keeps a message logged by an earlier case from satisfying
        // this one.
        engine::LogCapture log;
        EXPECT_EQ(AudioEngine::play(c.path), AudioEngine::INVALID_AUDIO_ID);
        EXPECT_FALSE(AudioEngine::preload(c.path));
        EXPECT_TRUE(log.contains(c.logged));
    }
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

// With decoding on the loader threads.
class AsyncAudioTest : public AudioEngineTest {
protected:
    void SetUp() override
    {
        // The base SetUp turns loader-thread decoding off, so it has to run before the switch
        // below. The inherited TearDown restores the default.
        AudioEngineTest::SetUp();
        AudioEngine::setDecodeOnLoaderThreads(true);
    }
};

TEST_F(AsyncAudioTest, AFileNotYetCachedIsDecodedOffTheMainThreadAndPlaysWhenReady)
{
    const std::string path = writeWav("tone.wav", {.seconds = 0.15});
    const int id = AudioEngine::play(path, false, 0.25f);
    ASSERT_GE(id, 1);
    // This holds however fast the loader is, because nothing has drained the main thread since
    // play and the sound starts only during a drain.
    EXPECT_EQ(AudioEngine::getState(id), AudioState::INITIALIZING);
    EXPECT_EQ(AudioEngine::getDuration(id), AudioEngine::TIME_UNKNOWN);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 1) << "waiting sounds count against the limit";
    std::vector<Finish> finishes;
    watchFinish(id, finishes);
    ASSERT_TRUE(testsupport::drainUntil([&] { return AudioEngine::getState(id) == AudioState::PLAYING; }));
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 0.25f);
    EXPECT_NEAR(AudioEngine::getDuration(id), 0.15f, 0.001f);
    ASSERT_TRUE(testsupport::drainUntil([&] { return !finishes.empty(); }));
    EXPECT_EQ(finishes[0].thread, std::this_thread::get_id());

    // Cached now: the next play starts within the call.
    const int again = AudioEngine::play(path);
    EXPECT_EQ(AudioEngine::getState(again), AudioState::PLAYING);
}

TEST_F(AsyncAudioTest, WhatIsAskedWhileTheDecodeRunsAppliesWhenTheSoundStarts)
{
    const std::string path = writeWav("tone.wav", {.seconds = 0.3});
    const int paused = AudioEngine::play(path);
    const int stopped = AudioEngine::play(path);  // the same file: decoded once for both
    const int looping = AudioEngine::play(path);
    // All these requests are made before the first drain, so they reach sounds that have not
    // started and must be remembered until the decode is done.
    AudioEngine::pause(paused);
    EXPECT_EQ(AudioEngine::getState(paused), AudioState::PAUSED);
    bool stoppedFinished = false;
    AudioEngine::setFinishCallback(stopped, [&](int, const std::string&) { stoppedFinished = true; });
    AudioEngine::stop(stopped);
    AudioEngine::setLoop(looping, true);
    AudioEngine::setVolume(looping, 0.5f);
    // The three sounds share one decode, so once this one plays, the paused sound's data has
    // arrived too and its state below is no longer just that of a waiting sound.
    ASSERT_TRUE(testsupport::drainUntil([&] { return AudioEngine::getState(looping) == AudioState::PLAYING; }));
    EXPECT_EQ(AudioEngine::getState(paused), AudioState::PAUSED);
    EXPECT_EQ(AudioEngine::getState(stopped), AudioState::ERROR);
    EXPECT_TRUE(AudioEngine::isLoop(looping));
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(looping), 0.5f);
    testsupport::drainFor(400ms);
    EXPECT_EQ(AudioEngine::getState(looping), AudioState::PLAYING) << "still looping past its length";
    EXPECT_EQ(AudioEngine::getState(paused), AudioState::PAUSED);
    EXPECT_FALSE(stoppedFinished);
}

TEST_F(AsyncAudioTest, EndWhileADecodeRunsDropsItsSounds)
{
    const std::string path = writeWav("tone.wav", {.seconds = 0.1});
    const int id = AudioEngine::play(path);
    ASSERT_GE(id, 1);
    AudioEngine::end();
    // The drain gives a late decode result the chance to arrive; it must not bring the sound back.
    // TearDown then calls end() a second time, so ending an already ended engine has to work.
    testsupport::drainFor(50ms);
    EXPECT_EQ(AudioEngine::getState(id), AudioState::ERROR);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

TEST_F(AsyncAudioTest, MissingFilesAreRefusedAtOnceAndUndecodableOnesEndWithoutAFinish)
{
    // With loader decoding, play itself refuses an empty path or an absent file. A file that
    // exists but is empty or undecodable first gets a real id and drops to ERROR later.
    const struct {
        std::string path;
        const char* logged;
        bool refusedAtOnce;
    } cases[] = {
        {"", "empty path", true},
        {dir.file("missing.wav").string(), "cannot read", true},
        {dir.write("empty.wav", ""), "cannot read", false},
        {dir.write("noise.ogg", std::string(4096, '\x5a')), "cannot decode", false},
        {dir.write("tiny.wav", "not a sound"), "cannot decode", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        engine::LogCapture log;
        const int id = AudioEngine::play(c.path);
        if (c.refusedAtOnce) {
            EXPECT_EQ(id, AudioEngine::INVALID_AUDIO_ID);
        } else {
            ASSERT_GE(id, 1);
            bool finished = false;
            AudioEngine::setFinishCallback(id, [&finished](int, const std::string&) { finished = true; });
            EXPECT_EQ(AudioEngine::getState(id), AudioState::INITIALIZING);
            ASSERT_TRUE(testsupport::drainUntil([id] { return AudioEngine::getState(id) == AudioState::ERROR; }));
            // The extra drain catches a callback that might be queued behind the state change. A
            // failed decode is not a finish, so none may come.
            testsupport::drainFor(20ms);
            EXPECT_FALSE(finished);
        }
        EXPECT_TRUE(log.contains(c.logged));
    }
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

TEST_F(AudioEngineTest, EndStopsEverythingAndTheNextPlayOpensTheDeviceAgain)
{
    const std::string path = writeWav("tone.wav", {.seconds = 0.1});
    const int before = AudioEngine::play(path);
    std::vector<Finish> finishes;
    watchFinish(before, finishes);

    AudioEngine::end();
    EXPECT_EQ(AudioEngine::getState(before), AudioState::ERROR);
    testsupport::drainFor(150ms);
    EXPECT_TRUE(finishes.empty());

    const int after = AudioEngine::play(path);
    ASSERT_GE(after, 1);
    // Ids carry on across end(), so an id kept from before cannot name a sound started afterwards.
    EXPECT_NE(after, before);
    watchFinish(after, finishes);
    ASSERT_TRUE(testsupport::drainUntil([&] { return !finishes.empty(); }));
    // Both sounds record into the same vector, so the new id in first place also shows that the
    // old callback never ran.
    EXPECT_EQ(finishes[0].audioId, after);
}

} // namespace

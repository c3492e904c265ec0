/*
 * Prepares script, audio and main-thread state for the sound tests and gives them generated sound
 * files and handlers that record their calls. A handler adds one line of text to the script table
 * calls, and calls() later joins those lines for comparison.
 */
#include "SoundTest.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/MainThread.h"
#include "support/MainThreadWait.h"
#include "tools/soundgen/SoundFile.h"

#include <filesystem>

void SoundTest::SetUp()
{
    ScriptFixture::SetUp();
    engine::markMainThread();
    // Handlers append to this table, so it must exist before the first one runs.
    run("calls = {}");
}

// The engine goes first: finish callbacks that call script handlers must not outlive the VM.
void SoundTest::TearDown()
{
    engine::AudioEngine::end();
    ScriptFixture::TearDown();
}

std::string SoundTest::makeSound(const std::string& name, double seconds)
{
    const std::filesystem::path path = dir.file(name);
    // Names such as "bgm/title.ogg" contain a folder that the writer needs to find in place.
    std::filesystem::create_directories(path.parent_path());
    std::string error;
    const soundgen::ToneShape shape{440.0, seconds, 0.4, soundgen::Waveform::Sine};
    EXPECT_TRUE(soundgen::writeSoundFile(path.string(), soundgen::tone(shape, 22050), error)) << error;
    return path.string();
}

bool startsPlaying(int audioId)
{
    return testsupport::drainUntil(
        [&] { return engine::AudioEngine::getState(audioId) == engine::AudioState::PLAYING; });
}

int SoundTest::recordingHandler(const std::string& tag)
{
    // select('#', ...) counts nil arguments too, so they appear as "nil" instead of cutting the
    // line short. Tag "ended" with 7 and "a.wav" gives "ended 7 a.wav".
    return run("return CLuaFunction:create(function(...) "
               "local words = {'" + tag + "'} "
               "for i = 1, select('#', ...) do words[#words + 1] = tostring(select(i, ...)) end "
               "calls[#calls + 1] = table.concat(words, ' ') end)");
}

std::string SoundTest::calls()
{
    // run() hands back a number, so the text travels through a global.
    run("joined = table.concat(calls, ' | ')");
    return global("joined");
}

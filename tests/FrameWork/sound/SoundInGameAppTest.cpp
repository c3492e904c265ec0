/*
 * Launches the application on a temporary package and checks how sound requests made by a script
 * turn into playing audio. start() writes the sounds and the launcher script and then launches, so
 * the script has already made its requests when the test goes on. From there the test steps frames
 * and lifecycle events by hand and reads the results from the sound manager and the audio engine.
 * Teardown goes the other way: application, audio, then the rest of the engine.
 */
#include "FrameWork/FW_FrameWork/AppLaunch.h"
#include "FrameWork/FW_FrameWork/CAppFrameWork.h"
#include "FrameWork/FW_FrameWork/CGameApp.h"
#include "FrameWork/sound/CSoundMgr.h"
#include "SoundTest.h"
#include "engine/audio/AudioEngine.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/resources/FileUtils.h"
#include "engine/script/LuaEngine.h"
#include "support/TempDir.h"
#include "tools/soundgen/SoundFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using engine::AudioEngine;
using engine::AudioState;

namespace {

// The game started as the host starts it, headless, with a package holding a launcher script and
// two sounds: the application drives the sound manager through its frames and its lifecycle.
class SoundInGameAppTest : public testing::Test {
protected:
    void start(const std::string& launcher)
    {
        writeSound("assets/sound/bgm/title.ogg", 3.0);
        writeSound("assets/sound/ui/click.wav", 3.0);
        package.write("assets/script/launcher.lua", launcher);
        // The package must be filled before this call, because the launcher script runs during the
        // launch and plays files from it.
        framework = testsupport::launchGameApp(package.path().string(), 640, 360);
        ASSERT_NE(framework, nullptr);
    }

    void TearDown() override
    {
        // A test may already have reset the pointer; resetting an empty unique_ptr does nothing.
        framework.reset();
        AudioEngine::end();
        testsupport::endEngineAfterApp();
    }

    void writeSound(const std::string& name, double seconds)
    {
        std::string error;
        const std::filesystem::path path = package.file(name);
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(soundgen::writeSoundFile(path.string(), soundgen::tone({330.0, seconds, 0.4, soundgen::Waveform::Sine}, 22050),
                                             error))
            << error;
    }

    void frame() { engine::Director::getInstance()->stepFrame(1.0f / 30); }
    int scriptNumber(const std::string& expression)
    {
        // The added "return" lets a bare expression such as "control" hand its number back.
        return engine::LuaEngine::getInstance()->executeString("return " + expression);
    }

    testsupport::TempDir package;
    std::unique_ptr<CAppFrameWork> framework;
    CSoundMgr& sound = *CSoundMgr::instance();
};

TEST_F(SoundInGameAppTest, FramesStartQueuedEffectsAndTheBackgroundPausesTheMusic)
{
    start("local sound = CSoundMgr:getInstance() "
          "sound:PlayBgm('assets/sound/bgm/title.ogg', true) "
          "control = sound:PlayEffectWithControl('assets/sound/ui/click.wav', true)");
    const int music = sound.GetBgmId();
    ASSERT_GE(music, 1);
    EXPECT_TRUE(startsPlaying(music));
    EXPECT_EQ(scriptNumber("control"), 1);
    // The script already holds control number 1, but no audio exists for it before a frame runs,
    // so the lookup gives -1.
    EXPECT_EQ(sound.GetMediaId(1), -1);

    frame();
    const int click = sound.GetMediaId(1);
    ASSERT_GE(click, 1);
    EXPECT_TRUE(startsPlaying(click));

    framework->applicationDidEnterBackground();
    EXPECT_EQ(AudioEngine::getState(music), AudioState::PAUSED);
    // ERROR is what the engine reports for an id it no longer plays. The three-second click was
    // dropped, while the music kept its id and can resume.
    EXPECT_EQ(AudioEngine::getState(click), AudioState::ERROR);
    framework->applicationWillEnterForeground();
    EXPECT_TRUE(startsPlaying(music));
    EXPECT_TRUE(sound.GetEffectsAvailable());

    // Destroying the application inside the test lets the checks below see that it stops the
    // sounds and forgets the music's path.
    framework.reset();
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    EXPECT_EQ(sound.GetCurretBgm(), "");
}

} // namespace

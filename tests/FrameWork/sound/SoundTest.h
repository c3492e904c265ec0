#pragma once
// The sound tests' fixture: the script API, sound files made with soundgen in a fresh folder, and
// an audio engine (SDL's dummy driver under CTest) shut down after every test.

#include "FrameWork/FW_FrameWork/ScriptFixture.h"
#include "support/TempDir.h"

#include <string>

// Sounds not yet cached are decoded on the loader threads: true once the sound plays.
bool startsPlaying(int audioId);

class SoundTest : public ScriptFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A sine tone of that length written as `name` (.wav or .ogg) below the folder; its full path.
    std::string makeSound(const std::string& name, double seconds);

    // A script function that appends "<tag> <its arguments>" to the script table `calls`; its handle.
    int recordingHandler(const std::string& tag);
    int callCount() { return run("return #calls"); }
    // The calls so far, joined by " | ".
    std::string calls();

    testsupport::TempDir dir;
};

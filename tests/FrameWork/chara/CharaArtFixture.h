#pragma once
// Characters on real art: sprite sheets drawn by chargen, stored in the packs of a storage folder
// the loaders read, a headless view whose scene holds the display layers, and the script API.

#include "FrameWork/FW_Loader/LoadingFixture.h"
#include "tools/chargen/CharaArt.h"

#include <string>
#include <vector>

class CharaArtFixture : public LoadingFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Draws the sheets of the actions (all drawn directions; player parts and the monster) and
    // installs them in the packs.
    void installCharacterArt(const std::vector<std::string>& actions);
    // Draws and installs exactly these sheets.
    void installSheets(const std::vector<chargen::PartSheet>& sheets);
    // n frames of dt seconds each: the director steps actions and schedules, then the frame draws.
    void frames(int n, float dt = 1.0f / 30);
};

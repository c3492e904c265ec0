#pragma once
// The display utilities on a headless view: a 200 x 150 scene over an opaque backdrop, files
// searched in a temporary folder and then in the demo package's source (its shader assets), and
// the script API for handlers.

#include "engine/base/Log.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "support/GLTest.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

class DisplayFixture : public testsupport::GLTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A whole-scene layer of the colour beneath everything the test adds.
    void addBackdrop(engine::Color4B color);
    // A sprite of w x h of one colour centred at (x, y), on the scene.
    engine::Sprite* addSolidSprite(engine::Color4B color, float x, float y, int w = 20, int h = 20);
    // Writes a w x h PNG of one colour as name in the temporary folder.
    std::string writePicture(const std::string& name, engine::Color4B color, int w = 16, int h = 16);

    int run(const std::string& code);
    std::string global(const char* name);
    // The handle of a script function that appends "<tag> x y" (whole numbers) to the global
    // table `calls`.
    int recordingHandler(const std::string& tag);
    // The entries of `calls`.
    std::vector<std::string> calls();

    testsupport::TempDir dir;
};

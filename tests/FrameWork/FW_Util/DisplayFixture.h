#pragma once
// The display utilities on a headless view: a 200 x 150 scene, files searched in the test's
// folder and then in the demo package's source (its shader assets), the script API for handlers,
// and taps over a node beneath that claims every touch reaching it.

#include "../FW_Loader/LoadingFixture.h"
#include "engine/base/Log.h"
#include "engine/events/TouchInput.h"
#include "engine/scene/Sprite.h"

#include <string>
#include <vector>

class DisplayFixture : public LoadingFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A whole-scene layer of the colour beneath everything the test adds.
    void addBackdrop(engine::Color4B color);
    // A sprite of w x h of one colour centred at (x, y), on the scene.
    engine::Sprite* addSolidSprite(engine::Color4B color, float x, float y, int w = 20, int h = 20);
    // Writes a w x h PNG of one colour as name in the test's folder.
    std::string writePicture(const std::string& name, engine::Color4B color, int w = 16, int h = 16);

    // A node drawn first that claims every touch reaching it, counted in beneathHeard.
    void addClaimingNodeBeneath();
    // A touch began and ended at design units (origin at the bottom-left).
    void tap(engine::Vec2 at);

    // The handle of a script function that appends "<tag> x y" (whole numbers) to the global
    // table `calls`.
    int recordingHandler(const std::string& tag);
    // The entries of `calls`.
    std::vector<std::string> calls();

    int beneathHeard = 0;
    engine::TouchInput input;
};

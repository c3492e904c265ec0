#pragma once
// Effects on real packs and a headless view: the layers on the test scene, effect sheets drawn by
// effectgen and packed as the game stores them, and one frame = the manager's step and the
// engine's (actions, drawing).

#include "../FW_Loader/LoadingFixture.h"
#include "tools/effectgen/EffectSheet.h"

#include <string>
#include <vector>

class CSimpleEffect;
class CSimpleEffMgr;

class EffectFixture : public LoadingFixture {
protected:
    // Frames of this many pixels square unless a test draws its own.
    static constexpr int kFrameSide = 16;

    void SetUp() override;
    void TearDown() override;

    // Packs the sheets under "#effect/<name>.plist" and ".png".
    void installSheets(const std::vector<effectgen::Sheet>& sheets);
    // Frames that tell their sheet and number apart: green = 20 x frame, blue = 40 x resDir.
    static effectgen::Sheet numberedSheet(int effectId, int resDir, int frames);

    static CSimpleEffMgr& mgr();
    // The manager's step, then the engine's frame.
    void step(float dt = 1.0f / 30);
    // Whether the effect's inner sprite shows frame `frame` of sheet `name`.
    static bool shows(const CSimpleEffect& effect, const std::string& name, int frame);
    // The number of the frame of `name` it shows, or -1.
    static int shownFrame(const CSimpleEffect& effect, const std::string& name, int frames);
};

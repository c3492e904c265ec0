#pragma once
// The loaders on real packs: a storage folder whose packs the test fills, a headless view for the
// textures, the script API for callbacks, and the manual clock.

#include "GameRes/PackFixture.h"
#include "engine/base/Clock.h"
#include "support/GLTest.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

class LoadingFixture : public testsupport::GLTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Stores the files ("#key" and bytes) in packs of the storage folder and opens them; present
    // names the packs on the device (all when empty).
    void installPacks(const std::vector<packfixture::StoredFile>& files, const assets::SubPackTable& subPacks = {},
                      const std::vector<int>& present = {});

    // Runs script code as the chunk "loader.lua"; returns its first result as an int.
    int run(const std::string& code);
    // A global as text (booleans as "true" and "false"; empty when nil).
    std::string global(const char* name);
    // The handle of the script function the expression gives.
    int handle(const std::string& function) { return run("return CLuaFunction:create(" + function + ")"); }
    // Drains the main-thread queue until the load queue is idle (bounded).
    bool waitForQueue();

    testsupport::TempDir dir;
    engine::ManualClockScope clock;
};

// A w x h PNG of one colour.
std::string pngBytes(int width = 16, int height = 4);
// A sprite sheet (format 1) with the frames "<stem>_000.png" ... of 4 x 4 pixels side by side,
// naming the texture in its metadata when one is given.
std::string sheetPlist(const std::string& stem, int frames, const std::string& textureFileName = "");
// A packed sheet with its texture beside it ("#<folder>/<stem>.plist" and ".png").
std::vector<packfixture::StoredFile> packedSheet(const std::string& folder, const std::string& stem, int frames);

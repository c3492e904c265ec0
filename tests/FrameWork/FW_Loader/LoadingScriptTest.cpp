/*
 * Drives the loaders from Lua, as game scripts do, and checks the outcome from both sides: script
 * stores results in globals, and C++ reads those along with the managers' own state. The first
 * tests cover default arguments and error names of the bindings. The later ones run the demo's
 * loading screen, once with pictures that must come from the packs and once with pictures already
 * cached. Queued loads finish only while the main thread is serviced, so each test that starts
 * them has to step frames or drain the queue.
 */
#include "LoadingFixture.h"

#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_FrameWork/SmartResolution.h"
#include "FrameWork/FW_Loader/CAsynMgr.h"
#include "FrameWork/FW_Loader/CSmartResMgr.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/TextureCache.h"

#include <chrono>
#include <thread>

namespace {

using LoadingScriptTest = LoadingFixture;

// Gives -1 for a name without an entry, which keeps it apart from an entry whose count has dropped
// to 0.
int countOf(const std::string& name)
{
    const PlistRef* ref = CSmartResMgr::getInstance()->findRef(name);
    return ref ? ref->count : -1;
}

} // namespace

TEST_F(LoadingScriptTest, ScriptCallsLeaveOutTrailingArguments)
{
    installPacks({{"#ui/panel.plist", sheetPlist("panel", 1)}, {"#ui/panel.png", pngBytes()},
                  {"#image/a.png", pngBytes()}});
    // The flagged reference calls leave the count alone. y is added once and its decrement passes
    // true, so it stays at 1; x is added twice and decremented once, yet ends at 0 and resident,
    // because the add with true sets residency instead of counting.
    run(R"(
      local loader = CLoadMgr:getInstance()
      local refs = CSmartResMgr:getInstance()
      loaded = loader:LoadPlist("ui/panel.plist")
      refs:AddPlistRef("x") refs:AddPlistRef("x", true) refs:DecPlistRef("x")
      refs:AddPlistRef("y", false) refs:DecPlistRef("y", true)
      path = loader:GetResFilePath("assets/image/a.png")
      stem = loader:StripPlistName("ui/panel.plist")
      loader:RemovePlistFrame("ui/panel.plist", false)
      frameGone = not loader:HasFrameInCache("panel_000.png")
      queued = CAsynMgr:getInstance():addImage("#image/a.png")
      loader:StartAsynLoad()
      idleAfterStart = CAsynMgr:getInstance():isLoaded()
    )");
    EXPECT_EQ(global("loaded"), "true");
    ASSERT_NE(CSmartResMgr::getInstance()->findRef("ui/panel.plist"), nullptr);
    EXPECT_TRUE(CSmartResMgr::getInstance()->findRef("ui/panel.plist")->resident) << "LoadPlist is resident by default";
    EXPECT_EQ(countOf("x"), 0);
    EXPECT_TRUE(CSmartResMgr::getInstance()->findRef("x")->resident);
    EXPECT_EQ(countOf("y"), 1);
    EXPECT_EQ(global("path"), "#image/a.png");
    EXPECT_EQ(global("stem"), "panel");
    EXPECT_EQ(global("frameGone"), "true");
    // The false passed to RemovePlistFrame keeps the texture: the frame is gone from the cache,
    // but the sheet's picture is still there under its "#" key.
    EXPECT_NE(engine::TextureCache::getInstance().getTextureForKey("#ui/panel.png"), nullptr);
    EXPECT_EQ(global("queued"), "true");
    // The script asks right after StartAsynLoad, before the main-thread queue has been drained, so
    // the load cannot have been reported as finished yet.
    EXPECT_EQ(global("idleAfterStart"), "false");
    ASSERT_TRUE(waitForQueue());
}

TEST_F(LoadingScriptTest, ClassesAreInTheLoaderModule)
{
    // The dot call puts 5 where the colon call would pass the object, which makes the binding
    // raise an error. pcall catches it, and the function name in the message shows which module
    // the class was registered in.
    run(R"(
      local ok, e = pcall(function() CLoadMgr.AddAsynImage(5, "x") end)
      err = tostring(e)
    )");
    EXPECT_NE(global("err").find("lua_loader_CLoadMgr_AddAsynImage"), std::string::npos) << global("err");
}

// The demo's loading screen, run from the demo package against packs holding its pictures.
class DemoLoadingScreenTest : public LoadingFixture {
protected:
    // The base comes first because the layers need its scene. The virtual width of 960 matches the
    // width of the design area, and the package path lets require find the demo's scripts in the
    // source tree.
    void SetUp() override
    {
        LoadingFixture::SetUp();
        useView(480, 270, 960, 540);
        SmartResolution::sharedResolution()->setVirtualScreenWidth(960);
        CLayerManager::instance()->Init(scene());
        ASSERT_TRUE(engine::FileUtils::getInstance().setPackagePath(std::string(GC_SOURCE_DIR) + "/demo/package"));
    }
    void TearDown() override
    {
        // The layers are destroyed before the base, which destroys the caches and the Lua engine.
        CLayerManager::instance()->Destroy();
        SmartResolution::purgeResolution();
        LoadingFixture::TearDown();
    }
    // Frames until the screen calls back (bounded: the pictures come from the loader thread).
    bool framesUntilDone()
    {
        // Real time, not the fixture's manual clock: the pictures are loaded on another thread,
        // whose progress does not depend on stepped frames.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (global("finished") != "true") {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            stepFrame();
            // Takes one sample of the bar after each frame. The test must have defined scales and
            // screen() beforehand; once the screen is gone screen() gives nil and nothing is
            // added.
            run("local s = screen() if s then table.insert(scales, s:getChildByName('bar'):getScaleX()) end");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

TEST_F(DemoLoadingScreenTest, BarFollowsTheQueueFromThePacksThenTheScreenGoes)
{
    installPacks({{"#image/demo/hero.png", pngBytes(64, 64)},
                  {"#image/demo/tile.png", pngBytes(32, 32)},
                  {"#image/demo/title.png", pngBytes(64, 16)}});
    // The completion callback only sets a global, which framesUntilDone polls.
    run(R"(
      scales = {}
      function screen() return CLayerManager:getInstance():GetLayer(4):getChildByName("loading") end
      function seen() return table.concat(scales, " ") end
      require("assets.script.demo.loading").run(function() finished = true end)
    )");
    // Checked before any frame is stepped, while all three pictures are still waiting.
    EXPECT_EQ(CAsynMgr::getInstance()->getQueue().size(), 3u);
    ASSERT_TRUE(framesUntilDone());

    // The bar grew one picture at a time to full, and stayed full until the screen went.
    run(R"(
      local distinct, last = {}, nil
      for _, s in ipairs(scales) do
        if s ~= last then table.insert(distinct, string.format("%.2f", s)) last = s end
      end
      steps = table.concat(distinct, " ")
    )");
    // Equal neighbouring samples are folded, so three pictures give steps at 1/3, 2/3 and 1. Each
    // step is printed with four characters, so the last four characters of the list are the final
    // scale.
    const std::string steps = global("steps");
    EXPECT_EQ(steps.substr(steps.size() - 4), "1.00") << steps;
    EXPECT_NE(steps.find("0.33"), std::string::npos) << steps;
    EXPECT_NE(steps.find("0.67"), std::string::npos) << steps;
    // run returns an int, so the script turns its condition into 1 or 0.
    EXPECT_EQ(run("return screen() == nil and 1 or 0"), 1) << "the screen is gone";
    for (const char* picture : {"#image/demo/hero.png", "#image/demo/tile.png", "#image/demo/title.png"})
        EXPECT_NE(engine::TextureCache::getInstance().getTextureForKey(picture), nullptr) << picture;
}

TEST_F(DemoLoadingScreenTest, FullBarIsDrawnOnceTheQueueHasFinished)
{
    installPacks({{"#image/demo/hero.png", pngBytes()}, {"#image/demo/tile.png", pngBytes()},
                  {"#image/demo/title.png", pngBytes()}});
    // Already cached pictures are not queued: the load completes at once.
    for (const char* picture : {"#image/demo/hero.png", "#image/demo/tile.png", "#image/demo/title.png"})
        ASSERT_NE(engine::TextureCache::getInstance().addImage(picture), nullptr);
    run(R"(require("assets.script.demo.loading").run(function() finished = true end))");
    // Read before any frame is stepped: with nothing to wait for, the caption has already changed
    // when the script's run call returns.
    EXPECT_EQ(run("return CLayerManager:getInstance():GetLayer(4):getChildByName('loading'):getChildByName('caption'):getString() == 'Ready' and 1 or 0"), 1);
    stepFrame();
    // Both ends of the 480-unit bar at the centre of the 960 x 540 design area.
    const engine::Color4B bar{96, 200, 120, 255};
    // A bar 480 wide centred at x = 480 reaches from 240 to 720, so 250 and 710 lie 10 units
    // inside its ends. The point at y = 200 is off the bar and shows the screen's background.
    EXPECT_TRUE(testsupport::rgbNear(pixelAtDesign(250, 270), bar));
    EXPECT_TRUE(testsupport::rgbNear(pixelAtDesign(710, 270), bar));
    EXPECT_TRUE(testsupport::rgbNear(pixelAtDesign(480, 200), {14, 18, 32, 255}));
    // The screen stays for some frames after the load is complete; the limit of 12 makes a
    // callback that never comes fail the test instead of hanging it.
    for (int frame = 0; frame < 12 && global("finished") != "true"; ++frame)
        stepFrame();
    EXPECT_EQ(global("finished"), "true");
}

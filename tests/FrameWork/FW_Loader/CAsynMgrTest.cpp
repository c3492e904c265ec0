/*
 * Checks the image queue of CAsynMgr and the CLoadMgr calls that feed and start it. Images are
 * queued, a load is started, and completions delivered on the main thread move the queue on,
 * calling the Lua progress function per entry and the completion function at the end. Both
 * functions append to the Lua string "calls", so one comparison shows order, counts and whether
 * each picture was cached in time. Several tests clear or restart the queue while a picture is
 * still under way, where a late completion must not disturb the next load.
 */
#include "LoadingFixture.h"

#include "FrameWork/FW_Loader/CAsynMgr.h"
#include "FrameWork/FW_Loader/CLoadMgr.h"
#include "FrameWork/FW_Loader/CSmartResMgr.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/resources/TextureCache.h"
#include "support/MainThreadWait.h"

namespace {

class CAsynMgrTest : public LoadingFixture {
protected:
    void SetUp() override
    {
        LoadingFixture::SetUp();
        installPacks({{"#image/a.png", pngBytes()}, {"#image/b.png", pngBytes()}, {"#image/c.png", pngBytes()}});
        // Each progress call adds "index/count:path" with "+" when the picture is in the texture cache
        // by then, "-" when not; each completion adds "done ".
        run("calls = ''");
        progress = handle(R"(function(i, n, path)
            local cached = engine.TextureCache:getInstance():getTextureForKey(path) ~= nil
            calls = calls .. i .. '/' .. n .. ':' .. path .. (cached and '+ ' or '- ')
          end)");
        done = handle("function() calls = calls .. 'done ' end");
    }

    static CAsynMgr& queue() { return *CAsynMgr::getInstance(); }
    static CLoadMgr& loader() { return *CLoadMgr::getInstance(); }
    static bool cached(const char* key) { return engine::TextureCache::getInstance().getTextureForKey(key) != nullptr; }

    int progress = 0;
    int done = 0;
};

} // namespace

TEST_F(CAsynMgrTest, EmptyQueueCompletesAtOnce)
{
    queue().setProcessLuaFunc(progress);
    // With nothing to load, the completion runs inside this call and the progress function is not
    // called at all.
    loader().StartAsynLoad(done);
    EXPECT_EQ(global("calls"), "done ");
    EXPECT_TRUE(queue().isLoaded());
    // The callbacks are spent.
    loader().StartAsynLoad();
    EXPECT_EQ(global("calls"), "done ");
}

TEST_F(CAsynMgrTest, ProgressComesInQueueOrderAndMissingImagesAreSkipped)
{
    // The missing picture and the empty path are accepted into the queue; they are found out only
    // when their turn comes.
    for (const char* path : {"#image/a.png", "#image/missing.png", "", "#image/b.png", "#image/c.png"})
        ASSERT_TRUE(queue().addImage(path));
    loader().setAsynLuaDelegate(progress);
    engine::LogCapture log;
    loader().StartAsynLoad(done);
    EXPECT_FALSE(queue().isLoaded());
    ASSERT_TRUE(waitForQueue());
    // Skipped entries keep their index and count towards the total of 5, so progress still reaches
    // the end; "2/5:- " is the empty path.
    EXPECT_EQ(global("calls"), "0/5:#image/a.png+ 1/5:#image/missing.png- 2/5:- 3/5:#image/b.png+ 4/5:#image/c.png+ done ");
    EXPECT_TRUE(cached("#image/a.png") && cached("#image/b.png") && cached("#image/c.png"));
    EXPECT_EQ(log.count(">>asyn load: #image/"), 3u);
    EXPECT_TRUE(log.contains("<=== CAsynMgr::onLoad ===>cannot found:#image/missing.png"));
    EXPECT_TRUE(log.contains("CAsynAddImages:total time--"));
    EXPECT_TRUE(queue().getQueue().empty());
    EXPECT_EQ(queue().getIndex(), 0u);

    // Finishing cleared both callbacks.
    ASSERT_TRUE(queue().addImage("#image/a.png"));
    // Started without a completion function, so any new text in "calls" could only come from a
    // callback kept from the first load.
    loader().StartAsynLoad();
    ASSERT_TRUE(waitForQueue());
    EXPECT_EQ(global("calls"), "0/5:#image/a.png+ 1/5:#image/missing.png- 2/5:- 3/5:#image/b.png+ 4/5:#image/c.png+ done ");
}

TEST_F(CAsynMgrTest, QueueOfOnlyMissingImagesStillCompletes)
{
    for (int i = 0; i < 1000; ++i)
        queue().addImage(i % 2 ? "" : "#image/missing.png");
    engine::LogCapture log;
    loader().StartAsynLoad(done);
    // 500 missing names and 500 empty paths are all logged and skipped before StartAsynLoad
    // returns, as no entry has to wait for the engine.
    EXPECT_EQ(log.count("cannot found:"), 1000u);
    EXPECT_TRUE(queue().isLoaded());
    EXPECT_EQ(global("calls"), "done ");
}

TEST_F(CAsynMgrTest, AddImageIsRefusedOnlyDuringAForcedLoad)
{
    struct Case {
        bool force;
        const char* calls;
    } cases[] = {
        {true, "0/1:#image/a.png+ done "},
        {false, "0/2:#image/a.png+ 1/2:#image/b.png+ done "},
    };
    for (const Case& c : cases) {
        // Empties the cache so that a "+" can only come from this round's load.
        engine::TextureCache::getInstance().removeAllTextures();
        run("calls = ''");
        ASSERT_TRUE(queue().addImage("#image/a.png"));
        // Set again in each round, because a finished load drops its progress function.
        queue().setProcessLuaFunc(progress);
        loader().StartAsynLoad(done, c.force);
        EXPECT_EQ(queue().isForced(), c.force);
        EXPECT_EQ(queue().addImage("#image/b.png"), !c.force) << c.force;
        ASSERT_TRUE(waitForQueue());
        EXPECT_EQ(global("calls"), c.calls) << c.force;
        EXPECT_TRUE(queue().addImage("#image/c.png")) << "refused only while the forced load runs";
        // Removes the picture queued just above, which would otherwise be part of the next round.
        queue().clearLoadqueue();
    }
}

TEST_F(CAsynMgrTest, StartWhileLoadingIsIgnoredUnlessForced)
{
    const int other = handle("function() calls = calls .. 'other ' end");
    ASSERT_TRUE(queue().addImage("#image/a.png"));
    queue().startLoad(done, false);
    // Ignored as a whole: neither the completion function nor the forced flag changes.
    queue().startLoad(other, false);
    EXPECT_FALSE(queue().isForced());
    // A forced start takes over the running load with its own completion function, so "done" is
    // not called in the end.
    queue().startLoad(other, true);
    EXPECT_TRUE(queue().isForced());
    ASSERT_TRUE(waitForQueue());
    EXPECT_EQ(global("calls"), "other ");
}

TEST_F(CAsynMgrTest, LateCompletionAfterClearLeavesTheNextLoadAlone)
{
    queue().setProcessLuaFunc(progress);
    ASSERT_TRUE(queue().addImage("#image/a.png"));
    queue().startLoad(done, true);
    // The first picture is already with the engine and cannot be called back; clearing only makes
    // the queue forget it.
    queue().clearLoadqueue();
    EXPECT_TRUE(queue().isLoaded());
    EXPECT_TRUE(queue().addImage("#image/b.png")) << "the cleared forced load no longer refuses images";
    ASSERT_TRUE(queue().addImage("#image/c.png"));
    queue().startLoad(done, false);

    engine::LogCapture log;
    ASSERT_TRUE(waitForQueue());
    // Clearing keeps the progress function, which is why it reports here without being set again.
    // If the late completion counted for the new load, b.png would be reported too early and the
    // indexes would be off by one.
    EXPECT_EQ(global("calls"), "0/2:#image/b.png+ 1/2:#image/c.png+ done ");
    // The image already handed to the engine still arrives in the cache, not in the queue.
    ASSERT_TRUE(testsupport::drainUntil([] { return cached("#image/a.png"); }));
    EXPECT_TRUE(log.contains("<=== CAsynMgr::onLoad ===>index out of range!"));
    EXPECT_EQ(global("calls"), "0/2:#image/b.png+ 1/2:#image/c.png+ done ");
}

TEST_F(CAsynMgrTest, LateCompletionAfterClearWithNothingQueued)
{
    ASSERT_TRUE(queue().addImage("#image/a.png"));
    queue().startLoad(done, false);
    queue().clearLoadqueue();
    engine::LogCapture log;
    ASSERT_TRUE(testsupport::drainUntil([] { return cached("#image/a.png"); }));
    // Here the completion finds an empty queue; it must not move the index or call the completion
    // function.
    EXPECT_TRUE(log.contains("index out of range!"));
    EXPECT_TRUE(queue().getQueue().empty());
    EXPECT_EQ(global("calls"), "");

    // The next load runs normally, which shows that the late completion left no stale state.
    ASSERT_TRUE(queue().addImage("#image/b.png"));
    queue().startLoad(done, false);
    ASSERT_TRUE(waitForQueue());
    EXPECT_EQ(global("calls"), "done ");
}

TEST_F(CAsynMgrTest, CallbacksMayClearOrChainLoads)
{
    // A progress callback that clears the queue ends the load without its completion.
    queue().setProcessLuaFunc(handle("function(i) calls = calls .. 'clear ' CAsynMgr:getInstance():clearLoadqueue() end"));
    queue().addImage("#image/a.png");
    queue().addImage("#image/b.png");
    queue().startLoad(done, false);
    ASSERT_TRUE(waitForQueue());
    EXPECT_EQ(global("calls"), "clear ");

    // A completion that starts the next load keeps that load's completion.
    run("calls = ''");
    // Clearing left the progress function in place, and it would empty this queue as well.
    queue().setProcessLuaFunc(-1);
    // The new load is started while the first completion is still running. Were the stored
    // completion dropped after the call instead of before it, "second" would be lost.
    const int chain = handle(R"(function()
        calls = calls .. 'first '
        local queue = CAsynMgr:getInstance()
        queue:addImage('#image/c.png')
        queue:startLoad(CLuaFunction:create(function() calls = calls .. 'second ' end), false)
      end)");
    queue().addImage("#image/a.png");
    queue().startLoad(chain, false);
    // Waits for the text of both completions, so the drain does not stop after the first load.
    ASSERT_TRUE(testsupport::drainUntil([this] { return global("calls") == "first second "; }));
    EXPECT_TRUE(cached("#image/c.png"));
}

TEST_F(CAsynMgrTest, LoadManagerQueuesPackKeysOfImagesNotYetCached)
{
    engine::LogCapture log;
    EXPECT_FALSE(loader().AddAsynImage("assets/image/missing.png"));
    EXPECT_TRUE(log.contains("<CLoadMgr::AddAsynImage> Cannot add image: assets/image/missing.png"));
    EXPECT_TRUE(loader().AddAsynImage("assets/image/a.png"));
    EXPECT_TRUE(log.contains("<CLoadMgr::AddAsynImage> add image: assets/image/a.png"));
    ASSERT_NE(engine::TextureCache::getInstance().addImage("#image/b.png"), nullptr);
    // Success means the picture is or will be available; a cached one is not queued, as the next
    // check shows.
    EXPECT_TRUE(loader().AddAsynImage("image/b.png")) << "already cached";
    EXPECT_EQ(queue().getQueue(), std::vector<std::string>{"#image/a.png"});

    // A list's texture goes the same way.
    installPacks({{"#image/a.png", pngBytes()}, {"#ui/panel.plist", sheetPlist("panel", 1)}, {"#ui/panel.png", pngBytes()}});
    // The list's texture is queued, not the list itself: panel.plist adds #ui/panel.png. A list
    // that cannot be found adds nothing.
    EXPECT_TRUE(loader().AddAsynPlist("ui/panel.plist"));
    EXPECT_FALSE(loader().AddAsynPlist("ui/none.plist"));
    EXPECT_EQ(queue().getQueue(), (std::vector<std::string>{"#image/a.png", "#ui/panel.png"}));

    // Starting a load puts the next release pass a full interval away.
    engine::Clock::advanceMs(30000);
    loader().StartAsynLoad(done);
    EXPECT_EQ(CSmartResMgr::getInstance()->getLastReleaseTime(), engine::Clock::nowMs());
    ASSERT_TRUE(waitForQueue());
    EXPECT_TRUE(cached("#ui/panel.png"));
}

TEST_F(CAsynMgrTest, SingleImagesOutsideTheQueue)
{
    // A picture that cannot be found is reported by the return value straight away.
    EXPECT_FALSE(loader().LoadImageAsyn("image/missing.png"));
    EXPECT_TRUE(loader().LoadImageAsyn("assets/image/a.png"));
    engine::Texture2D* delivered = nullptr;
    queue().asynLoadImage("#image/b.png", [&delivered](engine::Texture2D* texture) { delivered = texture; });
    // Neither call touches the queue, so such loads do not show up in its progress or completion.
    EXPECT_TRUE(queue().getQueue().empty());
    ASSERT_TRUE(testsupport::drainUntil([&] { return delivered && cached("#image/a.png"); }));
    EXPECT_EQ(delivered, engine::TextureCache::getInstance().getTextureForKey("#image/b.png"));
}

TEST_F(CAsynMgrTest, StrayCompletionIsIgnored)
{
    engine::LogCapture log;
    // A completion with no load running must be harmless, first with an empty queue and then with
    // a picture queued but not started, which has to stay queued.
    queue().onLoad(nullptr);
    EXPECT_TRUE(log.contains("index out of range!"));
    queue().addImage("#image/a.png");
    queue().onLoad(nullptr);
    EXPECT_EQ(queue().getQueue().size(), 1u) << "nothing is loading";
}

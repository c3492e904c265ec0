/*
 * Tests TextureCache: direct loads, loads on a background thread and the rules for removing
 * textures. An asynchronous request is read and decoded off the main thread, then handed over when
 * engine::drainMainThreadQueue runs, so these tests drain the queue themselves and check when,
 * where and in what order callbacks arrive. Hand-overs are limited by a time budget for each
 * drain, which is tested with a manual clock. Pictures come from a temporary folder or from pack
 * hooks that count reads. The fixture destroys the singletons after each test.
 */
#include "ResourceFixtures.h"

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/platform/GLView.h"
#include "engine/resources/Image.h"
#include "engine/resources/TextureCache.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using engine::Texture2D;
using engine::TextureCache;

namespace {

class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::markMainThread();
        view = resfixtures::createTestView();
        ASSERT_NE(view, nullptr);
        // Keeps the full path, which is the key the cache is expected to use for a.png.
        png = dir.write("art/a.png", resfixtures::rgbaPNG2x2());
        // RGB without alpha takes 3 bytes a pixel, so it differs from the PNGs in both format and
        // size: 8 * 8 * 3 = 192 bytes against 16.
        dir.write("art/b.jpg", resfixtures::encodeJPEG(8, 8, 3, std::vector<uint8_t>(8 * 8 * 3, 90)));
        dir.write("art/pieces/1_1.png", resfixtures::rgbaPNG2x2());
        dir.write("art/pieces/1_2.png", resfixtures::rgbaPNG2x2());
        // The first 30 bytes hold the PNG signature and the IHDR chunk without the last 3 bytes of
        // its checksum, so the file looks like a PNG but can't be decoded.
        dir.write("art/broken.png", resfixtures::rgbaPNG2x2().substr(0, 30));
        engine::FileUtils::getInstance().setSearchPaths({dir.str() + "art"});
    }

    // The cache is destroyed before the drain, so loads still pending are dropped rather than
    // delivered to callbacks whose captured locals are gone. The drain then keeps leftover tasks
    // out of the next test. The view goes last, after the textures.
    void TearDown() override
    {
        TextureCache::destroyInstance();
        engine::drainMainThreadQueue();
        engine::AutoreleasePool::getInstance().clear();
        resfixtures::resetResourceSingletons();
        if (view)
            view->release();
    }

    // Drains the main-thread queue until the condition holds; the loader thread needs real time,
    // so this waits in short steps, bounded.
    template <typename Condition>
    bool drainUntil(Condition done)
    {
        for (int i = 0; i < 5000 && !done(); ++i) {
            // Set just around the drain, so a callback can record whether it ran inside one or
            // directly from a cache call.
            insideDrain = true;
            engine::drainMainThreadQueue();
            insideDrain = false;
            if (!done())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asks again because the last drain of the loop may have met the condition.
        return done();
    }

    TextureCache& cache = TextureCache::getInstance();
    engine::GLView* view = nullptr;
    testsupport::TempDir dir;
    std::string png;
    bool insideDrain = false;
};

} // namespace

TEST_F(TextureCacheTest, SynchronousAddCachesByFullPath)
{
    Texture2D* texture = cache.addImage("a.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getKey(), png);
    EXPECT_EQ(texture->getPixelsWide(), 2);
    EXPECT_NE(texture->getName(), 0u);
    // The relative name and the full path must lead to one texture, for adding as well as for
    // looking up.
    EXPECT_EQ(cache.addImage(png), texture);
    EXPECT_EQ(cache.getTextureForKey(png), texture);
    EXPECT_EQ(cache.getTextureForKey("a.png"), texture);
    EXPECT_EQ(cache.addImage("b.jpg")->getPixelFormat(), engine::PixelFormat::RGB888);

    engine::LogCapture capture;
    EXPECT_EQ(cache.addImage("missing.png"), nullptr);
    EXPECT_EQ(cache.addImage("broken.png"), nullptr);
    // One message for each failure. Failed files leave no entry, so the count stays at a.png and
    // b.jpg.
    EXPECT_EQ(capture.lines().size(), 2u);
    EXPECT_EQ(cache.getTextureCount(), 2u);

    engine::Image image;
    // 16 is the byte count: 2 * 2 pixels of 4 bytes.
    ASSERT_TRUE(image.initWithRawData(resfixtures::rgbaPixels2x2().data(), 16, 2, 2, engine::PixelFormat::RGBA8888));
    Texture2D* made = cache.addImage(&image, "made-by-code");
    ASSERT_NE(made, nullptr);
    // A key given by the caller is used literally, not resolved as a path, and a second add under
    // it returns the existing texture.
    EXPECT_EQ(cache.addImage(&image, "made-by-code"), made);
    EXPECT_EQ(made->getKey(), "made-by-code");
}

TEST_F(TextureCacheTest, AsynchronousLoadCompletesOnTheMainThreadAtADrain)
{
    Texture2D* delivered = nullptr;
    int calls = 0;
    bool duringDrain = false;
    const auto mainThread = std::this_thread::get_id();
    bool onMainThread = false;
    cache.addImageAsync("a.png", [&](Texture2D* texture) {
        delivered = texture;
        ++calls;
        duringDrain = insideDrain;
        onMainThread = std::this_thread::get_id() == mainThread;
    });
    // Nothing has drained the queue yet, so the callback can't have run, however fast the loader
    // is.
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(drainUntil([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(duringDrain);
    EXPECT_TRUE(onMainThread);
    ASSERT_NE(delivered, nullptr);
    EXPECT_EQ(delivered, cache.getTextureForKey(png));

    // Already cached: still answered through the queue, not inside the call.
    Texture2D* again = nullptr;
    cache.addImageAsync("a.png", [&](Texture2D* texture) { again = texture; });
    EXPECT_EQ(again, nullptr);
    // One drain with no waiting is enough, as a cached texture needs no loader work.
    engine::drainMainThreadQueue();
    EXPECT_EQ(again, delivered);
}

TEST_F(TextureCacheTest, MissingOrBrokenFilesCallBackWithNull)
{
    engine::LogCapture capture;
    std::vector<std::pair<std::string, Texture2D*>> answers;
    // name is captured by value because it changes with each pass of the loop, while the callbacks
    // run long after it.
    for (const char* name : {"missing.png", "broken.png"})
        cache.addImageAsync(name, [&answers, name](Texture2D* texture) { answers.emplace_back(name, texture); });
    // Even a missing file isn't reported from inside the call, so callers can count on one order
    // of events for success and failure.
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(drainUntil([&] { return answers.size() == 2; }));
    for (const auto& [name, texture] : answers)
        EXPECT_EQ(texture, nullptr) << name;
    EXPECT_EQ(cache.getTextureCount(), 0u);
    // The failure must be logged once, not once by the loader and again at the hand-over.
    EXPECT_EQ(capture.count("broken.png"), 1u);
}

TEST_F(TextureCacheTest, RequestsForOnePathAreLoadedOnce)
{
    // Serve the picture from a "pack" so every read is counted.
    std::atomic<int> reads{0};
    const std::string bytes = resfixtures::rgbaPNG2x2();
    engine::FileUtils::getInstance().setPackHooks(
        {[](const std::string& name) { return name == "packed/p.png" ? "#" + name : std::string(); },
         [&](const std::string& key, bool) -> std::optional<engine::Data> {
             // Counted before the key check, so a read under a wrong key would also show up in the
             // total.
             ++reads;
             if (key != "#packed/p.png")
                 return std::nullopt;
             return engine::Data(bytes.begin(), bytes.end());
         }});
    std::vector<Texture2D*> answers;
    // The second request uses a backslash. It has to join the other two under one key: one read,
    // three callbacks, one texture.
    for (int i = 0; i < 3; ++i)
        cache.addImageAsync(i == 1 ? "packed\\p.png" : "packed/p.png", [&](Texture2D* t) { answers.push_back(t); });
    ASSERT_TRUE(drainUntil([&] { return answers.size() == 3; }));
    EXPECT_EQ(reads.load(), 1);
    ASSERT_NE(answers[0], nullptr);
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_EQ(answers[1], answers[2]);
    EXPECT_EQ(answers[0]->getKey(), "#packed/p.png");
}

TEST_F(TextureCacheTest, UnboundCallbacksAreDroppedButTheTextureIsStillCached)
{
    int calls = 0;
    bool otherCalled = false;
    cache.addImageAsync("a.png", [&](Texture2D*) { ++calls; });
    cache.addImageAsync("b.jpg", [&](Texture2D*) { ++calls; });
    // Drops the callback of a.png, which was requested by relative name but is unbound by full
    // path.
    cache.unbindImageAsync(png);
    cache.addImageAsync("pieces/1_1.png", [&](Texture2D*) { otherCalled = true; });
    // Affects requests made so far: b.jpg and 1_1.png lose their callbacks, while 1_2.png,
    // requested afterwards, keeps its own. If b.jpg's callback survived, calls would be 1 at the
    // end.
    cache.unbindAllImageAsync();
    cache.addImageAsync("pieces/1_2.png", [&](Texture2D*) { otherCalled = true; });
    // Reaching 4 shows that the loads without a callback were still finished and cached.
    ASSERT_TRUE(drainUntil([&] { return cache.getTextureCount() == 4; }));
    EXPECT_TRUE(drainUntil([&] { return otherCalled; }));
    EXPECT_EQ(calls, 0);
}

TEST_F(TextureCacheTest, DestroyingTheCacheWithLoadsInFlightDropsThem)
{
    int calls = 0;
    for (const char* name : {"a.png", "b.jpg", "pieces/1_1.png", "missing.png"})
        cache.addImageAsync(name, [&](Texture2D*) { ++calls; });
    // Destroyed straight after the requests, with no drain in between, so none of them has been
    // handed over. The missing file is included so that a failed load is dropped as well.
    TextureCache::destroyInstance();
    engine::drainMainThreadQueue();
    EXPECT_EQ(calls, 0);
    // The fixture's cache reference still names the destroyed instance, so the new one has to be
    // fetched through getInstance.
    EXPECT_EQ(TextureCache::getInstance().getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, RemovalRules)
{
    Texture2D* a = cache.addImage("a.png");
    Texture2D* b = cache.addImage("b.jpg");
    ASSERT_NE(cache.addImage("pieces/1_1.png"), nullptr);
    ASSERT_NE(cache.addImage("pieces/1_2.png"), nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Three 2x2 RGBA pictures and one 8x8 RGB picture: 48 + 192 = 240 bytes.
    EXPECT_EQ(cache.getTotalBytes(), 3 * 16u + 8 * 8 * 3u);
    const std::string info = cache.getCachedTextureInfo();
    EXPECT_NE(info.find(png), std::string::npos);
    EXPECT_NE(info.find("TextureCache: 4 textures"), std::string::npos);

    // Every key contains the empty string, so it is treated as matching nothing; otherwise this
    // call would empty the cache.
    cache.removeTexturesContaining("");
    EXPECT_EQ(cache.getTextureCount(), 4u);
    cache.removeTexturesContaining("pieces/");
    EXPECT_EQ(cache.getTextureCount(), 2u);
    EXPECT_EQ(cache.getTextureForKey("pieces/1_1.png"), nullptr);

    // A texture someone else holds survives the unused sweep.
    b->retain();
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.getTextureForKey("a.png"), nullptr);
    EXPECT_EQ(cache.getTextureForKey("b.jpg"), b);
    b->release();
    // With the extra reference gone, removal by key takes the last texture out. The relative name
    // is resolved here too.
    cache.removeTextureForKey("b.jpg");
    EXPECT_EQ(cache.getTextureCount(), 0u);

    Texture2D* again = cache.addImage("a.png");
    // Removal by pointer must also free the key, so that the next addImage can load the file
    // again.
    cache.removeTexture(again);
    cache.addImage("a.png");
    cache.removeAllTextures();
    EXPECT_EQ(cache.getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, ABurstOfFinishedLoadsIsHandedOverWithinTheFrameBudgetInRequestOrder)
{
    // Every hand-over costs 3 ms of the manual clock; a budget of 8 ms takes three per frame.
    engine::ManualClockScope clock;
    // After one hand-over 3 ms are spent, after two 6, after three 9. The third starts below 8 and
    // ends above it, so the drain stops there.
    cache.setHandOverBudget(8);
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i)
        names.push_back(dir.write("art/burst/" + std::to_string(i) + ".png", resfixtures::rgbaPNG2x2()));
    std::vector<std::string> order;
    for (const std::string& name : names)
        cache.addImageAsync(name, [&order, name](Texture2D* texture) {
            ASSERT_NE(texture, nullptr);
            order.push_back(name);
            engine::Clock::advanceMs(3);
        });
    // Waits in real time without draining until all ten are ready. The split into frames then
    // depends on the budget alone, not on decoding speed.
    for (int i = 0; i < 5000 && cache.getReadyLoadCount() < names.size(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(cache.getReadyLoadCount(), names.size());

    std::vector<size_t> perFrame;
    // before holds the count at the start of a frame, so the difference is what that drain
    // delivered. The limit of 10 frames ends the loop if a drain delivers nothing.
    for (size_t before = 0; order.size() < names.size() && perFrame.size() < 10; before = order.size()) {
        engine::drainMainThreadQueue();
        perFrame.push_back(order.size() - before);
    }
    // Ten loads at three a frame leave one for the fourth.
    EXPECT_EQ(perFrame, (std::vector<size_t>{3, 3, 3, 1}));
    EXPECT_EQ(order, names);
    EXPECT_EQ(cache.getWaitingLoadCount(), 0u);
}

TEST_F(TextureCacheTest, ALoadLargerThanTheBudgetStillGoesAndLaterOnesWaitForTheFirst)
{
    // The first picture takes far longer to decode than the small ones behind it; each hand-over
    // costs more than the whole budget.
    resfixtures::PngLayout large;
    large.width = large.height = 1024;
    // The layout defaults to 8-bit RGBA, so a row takes 1024 * 4 bytes.
    large.rows.assign(size_t(1024) * 1024 * 4, 200);
    dir.write("art/large.png", resfixtures::encodePNG(large));
    engine::ManualClockScope clock;
    // Each hand-over costs 5 ms against a budget of 1. The first in a drain must go through
    // anyway, or nothing would ever be delivered.
    cache.setHandOverBudget(1);
    std::vector<std::string> order;
    std::vector<uint64_t> frames;
    // The missing file keeps its place in the order, although its failure is known long before the
    // large picture is decoded.
    const std::vector<std::string> names{"large.png", "pieces/1_1.png", "missing.png", "pieces/1_2.png"};
    for (const std::string& name : names)
        cache.addImageAsync(name, [&order, &frames, name](Texture2D*) {
            order.push_back(name);
            // Records which drain delivered the picture. Strictly rising numbers mean that no two
            // came from the same one.
            frames.push_back(engine::mainThreadDrainCount());
            engine::Clock::advanceMs(5);
        });
    ASSERT_TRUE(drainUntil([&] { return order.size() == names.size(); }));
    EXPECT_EQ(order, names);
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_GT(frames[i], frames[i - 1]) << "one hand-over per frame once the budget is spent";
}

TEST_F(TextureCacheTest, AsynchronousLoadsArePremultipliedBeforeTheyReachTheMainThread)
{
    Texture2D* delivered = nullptr;
    cache.addImageAsync("a.png", [&](Texture2D* texture) { delivered = texture; });
    ASSERT_TRUE(drainUntil([&] { return delivered != nullptr; }));
    EXPECT_TRUE(delivered->hasPremultipliedAlpha());

    engine::Image image;
    ASSERT_TRUE(image.initWithRawData(resfixtures::rgbaPixels2x2().data(), 16, 2, 2, engine::PixelFormat::RGBA8888));
    // Each colour becomes colour * alpha / 255, rounded to nearest: 255 at alpha 128 gives 128,
    // and 10, 20, 30 at alpha 40 give 1.57, 3.14, 4.71, so 2, 3, 5. Alpha 0 clears the blue pixel,
    // and alpha itself stays unchanged.
    const std::vector<uint8_t> expected{255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 0, 0, 2, 3, 5, 40};
    image.premultiplyAlpha();
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    EXPECT_EQ(image.getData(), expected);
    // A second pass over the same data would darken it again, turning the green 128 into 64, so
    // the flag has to stop it.
    image.premultiplyAlpha();  // once only
    EXPECT_EQ(image.getData(), expected);
}

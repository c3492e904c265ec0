/*
 * Checks how a CAsynLoader gets its texture: at once from inside load() when the cache has it,
 * otherwise later through the main-thread queue. Paths given as "assets/..." are turned into the
 * "#..." keys under which the packs and the cache hold them. A recording subclass counts the
 * deliveries, so a null texture can be told from no call.
 */
#include "LoadingFixture.h"

#include "FrameWork/FW_Loader/CAsynLoader.h"
#include "engine/base/Log.h"
#include "engine/resources/TextureCache.h"
#include "support/MainThreadWait.h"

#include <memory>

namespace {

// Records what it was handed.
class RecordingLoader : public CAsynLoader {
public:
    void onLoad(engine::Texture2D* texture) override
    {
        ++calls;
        delivered = texture;
    }
    int calls = 0;
    engine::Texture2D* delivered = nullptr;
};

class CAsynLoaderTest : public LoadingFixture {
protected:
    void SetUp() override
    {
        LoadingFixture::SetUp();
        installPacks({{"#map/pic0_0.png", pngBytes()}, {"#map/pic1_0.png", pngBytes()}});
    }
    static engine::TextureCache& textures() { return engine::TextureCache::getInstance(); }
};

} // namespace

TEST_F(CAsynLoaderTest, CachedTextureIsHandedOverAtOnce)
{
    // Loads the picture synchronously, so it is in the cache before the loader asks.
    engine::Texture2D* texture = textures().addImage("#map/pic0_0.png");
    ASSERT_NE(texture, nullptr);
    RecordingLoader loader;
    engine::LogCapture log;
    loader.load("assets/map/pic0_0.png");
    EXPECT_EQ(loader.calls, 1);
    EXPECT_EQ(loader.delivered, texture);
    EXPECT_EQ(loader.getFullPath(), "#map/pic0_0.png");
    EXPECT_FALSE(log.contains("without preload"));
}

TEST_F(CAsynLoaderTest, OtherTexturesArriveOnTheMainThread)
{
    RecordingLoader loader, missing;
    engine::LogCapture log;
    loader.load("assets/map/pic1_0.png");
    missing.load("assets/map/pic9_9.png");
    // Nothing may arrive before the queue is drained.
    EXPECT_EQ(loader.calls, 0);
    EXPECT_TRUE(log.contains("<===CAsynLoader::load===>Load Image without preload: #map/pic1_0.png"));
    ASSERT_TRUE(testsupport::drainUntil([&] { return loader.calls == 1 && missing.calls == 1; }));
    EXPECT_EQ(loader.delivered, textures().getTextureForKey("#map/pic1_0.png"));
    EXPECT_NE(loader.delivered, nullptr);
    // A picture that does not exist is still answered, once, with null, so its loader is not left
    // waiting.
    EXPECT_EQ(missing.delivered, nullptr);
}

TEST_F(CAsynLoaderTest, LoaderGoneBeforeItsTextureIsNotCalled)
{
    auto gone = std::make_unique<RecordingLoader>();
    RecordingLoader staying;
    gone->load("assets/map/pic1_0.png");
    // Both loaders wait for the same picture; the delivery to the surviving one proves that the
    // load finished after the other was destroyed.
    staying.load("assets/map/pic1_0.png");
    gone.reset();
    ASSERT_TRUE(testsupport::drainUntil([&] { return staying.calls == 1; }));
    EXPECT_NE(staying.delivered, nullptr);
}

/*
 * Checks animations, their timing and the cache that keeps them by name. The first two tests build
 * animations in code from frames without a texture and so need no view. The last one writes a
 * picture, a sprite sheet and animation lists to a temporary folder, and follows them from file
 * through the sprite frame cache to finished animations. The engine's caches are singletons, so
 * the fixture tears them down after each test.
 */
#include "ResourceFixtures.h"

#include "engine/base/Log.h"
#include "engine/platform/GLView.h"
#include "engine/resources/AnimationCache.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using engine::Animation;
using engine::AnimationCache;
using engine::AnimationFrame;
using engine::Rect;
using engine::SpriteFrame;

namespace {

class AnimationTest : public ::testing::Test {
protected:
    // Goes from users to what they use: animations, then sprite frames, then objects waiting in
    // the autorelease pool, then textures. The view is released last, after the textures made
    // under it, and is null in tests that did not create one.
    void TearDown() override
    {
        AnimationCache::destroyInstance();
        engine::SpriteFrameCache::destroyInstance();
        engine::AutoreleasePool::getInstance().clear();
        engine::TextureCache::destroyInstance();
        resfixtures::resetResourceSingletons();
        if (view)
            view->release();
    }

    // The x of the rectangle is the only thing that tells these frames apart.
    SpriteFrame* frame(float x) { return SpriteFrame::createWithTexture(nullptr, Rect(x, 0, 4, 4)); }

    engine::GLView* view = nullptr;
};

} // namespace

TEST_F(AnimationTest, DurationIsTheDelayUnitsTimesTheDelayPerUnit)
{
    Animation* walk = Animation::createWithSpriteFrames({frame(0), frame(4), frame(8)}, 0.1f, 2);
    EXPECT_EQ(walk->getFrameCount(), 3u);
    EXPECT_FLOAT_EQ(walk->getTotalDelayUnits(), 3);
    // 3 frames of one unit each at 0.1 seconds per unit give 0.3.
    EXPECT_FLOAT_EQ(walk->getDuration(), 0.3f);
    EXPECT_EQ(walk->getLoops(), 2u);
    EXPECT_FALSE(walk->getRestoreOriginalFrame());
    EXPECT_EQ(walk->getFrames()[1]->getSpriteFrame()->getRect().origin.x, 4);

    Animation* held = Animation::create({AnimationFrame::create(frame(0), 1), AnimationFrame::create(frame(4), 3)}, 0.5f);
    // 1 + 3 units at 0.5 seconds each give 2; at 0.25 the same units give 1, so the duration
    // follows the delay per unit.
    EXPECT_FLOAT_EQ(held->getDuration(), 2.0f);
    held->setDelayPerUnit(0.25f);
    EXPECT_FLOAT_EQ(held->getDuration(), 1.0f);

    Animation* copy = held->clone();
    copy->setLoops(0);
    // A clone has its own loop count, but the frame objects are shared, so changing a frame
    // through one animation would show in the other.
    EXPECT_EQ(held->getLoops(), 1u);
    EXPECT_EQ(copy->getFrames()[1].get(), held->getFrames()[1].get());
    EXPECT_FLOAT_EQ(copy->getDuration(), 1.0f);

    // A still picture: no delay gives no duration, not a failure.
    EXPECT_FLOAT_EQ(Animation::createWithSpriteFrames({frame(0)})->getDuration(), 0.f);
}

TEST_F(AnimationTest, CacheAddsGetsReplacesAndRemovesByName)
{
    AnimationCache& cache = AnimationCache::getInstance();
    Animation* first = Animation::createWithSpriteFrames({frame(0)}, 0.1f);
    Animation* second = Animation::createWithSpriteFrames({frame(4)}, 0.1f);
    cache.addAnimation(first, "se_00012_3");
    EXPECT_EQ(cache.getAnimation("se_00012_3"), first);
    // One reference is the cache's and the other is the one it was created with. Replacing the
    // entry drops only the cache's, so first can still be used afterwards.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    cache.addAnimation(second, "se_00012_3");
    EXPECT_EQ(cache.getAnimation("se_00012_3"), second);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(cache.getAnimation("nothing"), nullptr);
    EXPECT_TRUE(cache.removeAnimation("se_00012_3"));
    EXPECT_FALSE(cache.removeAnimation("se_00012_3"));
    EXPECT_EQ(cache.getAnimationCount(), 0u);
}

TEST_F(AnimationTest, AnimationListsOfBothFormatsUseTheirSpriteSheets)
{
    // The sprite sheet's picture becomes a texture, which needs a GL context.
    view = resfixtures::createTestView();
    ASSERT_NE(view, nullptr);
    testsupport::TempDir dir;
    dir.write("hero.png", resfixtures::rgbaPNG2x2());
    // Cuts two frames of one pixel each, side by side, out of the 2 x 2 picture.
    dir.write("hero.plist",
              "<plist><dict><key>frames</key><dict>"
              "<key>run_000.png</key><dict><key>frame</key><string>{{0,0},{1,1}}</string></dict>"
              "<key>run_001.png</key><dict><key>frame</key><string>{{1,0},{1,1}}</string></dict>"
              "</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></plist>");
    // The %d takes the list's format number. header is filled twice, which is fine because each
    // use has been copied into a string before the next snprintf.
    const char* properties = "<key>properties</key><dict><key>spritesheets</key><array><string>hero.plist</string>"
                             "</array><key>format</key><integer>%d</integer></dict>";
    char header[512];
    std::snprintf(header, sizeof header, properties, 1);
    // Format 1 lists plain frame names with one delay in seconds for all. The last name is not in
    // the sheet.
    dir.write("anims1.plist", std::string("<plist><dict>") + header +
                                  "<key>animations</key><dict><key>run</key><dict><key>frames</key><array>"
                                  "<string>run_000.png</string><string>run_001.png</string><string>gone.png</string>"
                                  "</array><key>delay</key><real>0.2</real></dict></dict></dict></plist>");
    std::snprintf(header, sizeof header, properties, 2);
    // Format 2 has a dictionary per frame. The second frame gives no delayUnits and must count as
    // one unit.
    dir.write("anims2.plist", std::string("<plist><dict>") + header +
                                  "<key>animations</key><dict><key>run2</key><dict><key>frames</key><array>"
                                  "<dict><key>spriteframe</key><string>run_001.png</string>"
                                  "<key>delayUnits</key><integer>2</integer>"
                                  "<key>notification</key><dict><key>event</key><string>step</string></dict></dict>"
                                  "<dict><key>spriteframe</key><string>run_000.png</string></dict>"
                                  "</array><key>delayPerUnit</key><real>0.1</real><key>loops</key><integer>3</integer>"
                                  "<key>restoreOriginalFrame</key><true/></dict></dict></dict></plist>");
    engine::FileUtils::getInstance().setSearchPaths({dir.str()});
    AnimationCache& cache = AnimationCache::getInstance();

    engine::LogCapture capture;
    ASSERT_TRUE(cache.addAnimationsWithFile("anims1.plist"));
    EXPECT_EQ(capture.lines().size(), 1u); // the one frame the sheet does not have
    Animation* run = cache.getAnimation("run");
    ASSERT_NE(run, nullptr);
    // The unknown frame is left out and the rest kept: 2 frames at 0.2 seconds give 0.4.
    EXPECT_EQ(run->getFrameCount(), 2u);
    EXPECT_FLOAT_EQ(run->getDuration(), 0.4f);

    ASSERT_TRUE(cache.addAnimationsWithFile("anims2.plist"));
    Animation* run2 = cache.getAnimation("run2");
    ASSERT_NE(run2, nullptr);
    // 2 units for the first frame plus the default 1 for the second make 3, and 3 * 0.1 gives the
    // duration of 0.3.
    EXPECT_FLOAT_EQ(run2->getTotalDelayUnits(), 3);
    EXPECT_FLOAT_EQ(run2->getDuration(), 0.3f);
    EXPECT_EQ(run2->getLoops(), 3u);
    EXPECT_TRUE(run2->getRestoreOriginalFrame());
    // The frame's notification dictionary is handed on as its user info.
    EXPECT_EQ(engine::valueAt(run2->getFrames()[0]->getUserInfo(), "event").asString(), "step");
    EXPECT_EQ(run2->getFrames()[0]->getSpriteFrame(),
              engine::SpriteFrameCache::getInstance().getSpriteFrameByName("run_001.png"));

    // Drops the lines logged so far, so that the count below covers only the list without
    // animations.
    capture.clear();
    dir.write("none.plist", "<plist><dict><key>other</key><true/></dict></plist>");
    EXPECT_FALSE(cache.addAnimationsWithFile("none.plist"));
    EXPECT_EQ(capture.lines().size(), 1u);
}

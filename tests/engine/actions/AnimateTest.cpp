/*
 * Plays frame animations on sprites and checks which frame shows after each step, how long a play
 * lasts and what happens when it ends. The frames are squares cut from a generated strip, so the x
 * origin of the sprite's texture rectangle gives the frame index, and the red channel gives it
 * again in drawn pixels. Most tests build a strip animation, run it on a sprite and compare the
 * list of indices collected by framesShown. That helper steps the whole director, so other sprites
 * in the scene advance too.
 */
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/resources/Animation.h"
#include "engine/scene/Sprite.h"
#include "support/GLTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using engine::Animate;
using engine::Animation;
using engine::AnimationFrame;
using engine::CallFunc;
using engine::Color4B;
using engine::Director;
using engine::Rect;
using engine::RefPtr;
using engine::RepeatForever;
using engine::Sequence;
using engine::Speed;
using engine::Sprite;
using engine::SpriteFrame;
using engine::Texture2D;

namespace {

// Both the strip layout and shownFrame divide by this side, so frame rectangles must start at
// multiples of it.
constexpr int kFrameSide = 10;

// Frame i of the strip is the i-th 10 x 10 square; its red channel is 20 * (i + 1).
Texture2D* stripTexture(int frames)
{
    return testsupport::makeTexture(kFrameSide * frames, kFrameSide, [](int x, int) {
        // Integer division gives all ten columns of a square the same value: x from 20 to 29
        // yields 20 * 3 = 60. Twelve frames are the limit, since a thirteenth would need 260,
        // which does not fit in uint8_t.
        return Color4B{uint8_t(20 * (x / kFrameSide + 1)), 0, 0, 255};
    });
}

// `frames` frames of `delay` seconds, frame i lasting units[i] delay units when given.
Animation* stripAnimation(int frames, float delay, unsigned loops = 1, std::vector<float> units = {})
{
    // All frames share this one texture. When units is given it needs at least one entry per
    // frame, because it is indexed without a check; when it is empty each frame lasts one unit.
    Texture2D* texture = stripTexture(frames);
    std::vector<AnimationFrame*> list;
    for (int i = 0; i < frames; ++i) {
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(float(kFrameSide * i), 0, kFrameSide, kFrameSide));
        list.push_back(AnimationFrame::create(frame, units.empty() ? 1 : units[size_t(i)]));
    }
    return Animation::create(list, delay, loops);
}

// The strip index of the frame the sprite shows.
int shownFrame(const Sprite* sprite) { return int(sprite->getTextureRect().origin.x) / kFrameSide; }

class AnimateTest : public testsupport::GLTest {
protected:
    Sprite* addSprite()
    {
        Sprite* sprite = Sprite::createWithTexture(testsupport::makeSolidTexture(kFrameSide, kFrameSide, {0, 0, 255, 255}));
        // The drawing test reads the pixel at this same design position.
        sprite->setPosition(100, 75);
        scene()->addChild(sprite);
        return sprite;
    }
    // The frame shown after each of `frames` director frames of dt.
    std::vector<int> framesShown(Sprite* sprite, int frames, float dt)
    {
        std::vector<int> shown;
        for (int i = 0; i < frames; ++i) {
            Director::getInstance()->stepFrame(dt);
            shown.push_back(shownFrame(sprite));
        }
        return shown;
    }
};

struct FrameCase {
    const char* name;
    int frames;
    float delay;
    unsigned loops;
    std::vector<float> units;
    // A last of -1 plays to the animation's final frame.
    int first, last;
    // Counted in playing order within the range: for 4 frames reversed, the order is 3, 2, 1, 0
    // and a start frame of 1 begins at 2.
    int startFrame;
    bool reversed;
    // Shown right after the start, then after each step of 0.05 s.
    std::vector<int> expected;
};

} // namespace

TEST_F(AnimateTest, TheFrameShownAtEachTimeIsExact)
{
    // With 0.1 s per frame and steps of 0.05 s, a frame normally fills two entries. At the exact
    // moment a frame's time is over the next one already shows, so the third entry, at 0.1 s, is
    // frame 1. Entries beyond the duration repeat the last frame played. With units of 1, 2, 1 the
    // middle frame lasts 0.2 s and fills four entries.
    const FrameCase cases[] = {
        {"whole", 4, 0.1f, 1, {}, 0, -1, 0, false, {0, 0, 1, 1, 2, 2, 3, 3, 3, 3}},
        {"range", 6, 0.1f, 1, {}, 2, 4, 0, false, {2, 2, 3, 3, 4, 4, 4}},
        {"range past the end", 4, 0.1f, 1, {}, 2, 9, 0, false, {2, 2, 3, 3, 3}},
        {"last below first", 6, 0.1f, 1, {}, 4, 1, 0, false, {0, 0, 1, 1, 1}},
        {"start frame", 4, 0.1f, 1, {}, 0, -1, 2, false, {2, 2, 3, 3, 3}},
        {"start frame wraps", 4, 0.1f, 1, {}, 0, -1, 6, false, {2, 2, 3, 3, 3}},
        {"reversed", 4, 0.1f, 1, {}, 0, -1, 0, true, {3, 3, 2, 2, 1, 1, 0, 0, 0}},
        {"reversed range", 6, 0.1f, 1, {}, 1, 3, 0, true, {3, 3, 2, 2, 1, 1, 1}},
        {"reversed from a start frame", 4, 0.1f, 1, {}, 0, -1, 1, true, {2, 2, 1, 1, 0, 0, 0}},
        {"two loops", 3, 0.1f, 2, {}, 0, -1, 0, false, {0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2, 2}},
        {"delay units", 3, 0.1f, 1, {1, 2, 1}, 0, -1, 0, false, {0, 0, 1, 1, 1, 1, 2, 2, 2}},
        // A frame rate of 0 is a delay of 10000 s: the start frame stays.
        {"frozen", 4, 10000, 1, {}, 0, -1, 2, false, {2, 2, 2, 2}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* sprite = addSprite();
        // Odd ranges are adjusted, not refused: 2 to 9 of 4 frames plays 2 and 3, and 4 to 1 of 6
        // frames plays 0 and 1.
        Animate* animate = Animate::create(stripAnimation(c.frames, c.delay, c.loops, c.units), c.first, c.last);
        ASSERT_NE(animate, nullptr);
        // Start frame and direction are set before the action runs. A start frame beyond the range
        // wraps: 6 of 4 frames becomes 2.
        animate->setStartFrame(c.startFrame);
        animate->setReversed(c.reversed);
        sprite->runAction(animate);
        // Read before any time has passed, so runAction itself must already show the first frame.
        std::vector<int> shown{shownFrame(sprite)};
        // The list of expected frames sets the number of steps; its first entry was taken above,
        // hence one step fewer.
        const auto rest = framesShown(sprite, int(c.expected.size()) - 1, 0.05f);
        shown.insert(shown.end(), rest.begin(), rest.end());
        EXPECT_EQ(shown, c.expected);
        sprite->removeFromParent();
    }
}

// An owner that replays animations keeps one action: a reset one plays exactly as a new one,
// whatever the previous play set (range, start frame, direction, end call, loops).
TEST_F(AnimateTest, AResetActionPlaysAsANewOne)
{
    Sprite* sprite = addSprite();
    // The first play uses settings that all differ from the defaults, so anything left behind by
    // reset would show in the second play.
    RefPtr<Animate> animate(Animate::create(stripAnimation(6, 0.1f, 2), 1, 4));
    int ends = 0;
    animate->setStartFrame(2);
    animate->setReversed(true);
    animate->setEndCallback([&ends] { ++ends; });
    sprite->runAction(animate.get());
    framesShown(sprite, 3, 0.05f);
    EXPECT_FALSE(animate->reset(stripAnimation(4, 0.1f), 0, -1)) << "refused while it runs";
    sprite->stopAllActions();
    // Runs a full director frame without advancing any animation before the action is reset.
    Director::getInstance()->stepFrame(0);

    ASSERT_TRUE(animate->reset(stripAnimation(4, 0.1f), 0, -1));
    EXPECT_FLOAT_EQ(animate->getDuration(), Animate::create(stripAnimation(4, 0.1f))->getDuration());
    EXPECT_EQ(animate->getStartFrame(), 0);
    EXPECT_FALSE(animate->isReversed());
    sprite->runAction(animate.get());
    std::vector<int> shown{shownFrame(sprite)};
    const auto rest = framesShown(sprite, 8, 0.05f);
    shown.insert(shown.end(), rest.begin(), rest.end());
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3, 3}));
    // The first play was stopped before its end, so it did not call back. The second did reach its
    // end, so a zero here means that reset dropped the callback.
    EXPECT_EQ(ends, 0);
    sprite->stopAllActions();
    // The action is no longer running, so these refusals come from the missing animation and from
    // the one without frames.
    EXPECT_FALSE(animate->reset(nullptr, 0, -1));
    EXPECT_FALSE(animate->reset(Animation::create(), 0, -1));
}

TEST_F(AnimateTest, DurationCoversThePlayedFramesAndLoops)
{
    Animation* animation = stripAnimation(4, 0.1f, 3);
    // 4 frames * 0.1 s * 3 loops = 1.2 s. The range 1 to 2 has 2 frames, which gives 0.6 s.
    EXPECT_FLOAT_EQ(Animate::create(animation)->getDuration(), 1.2f);
    EXPECT_FLOAT_EQ(Animate::create(animation, 1, 2)->getDuration(), 0.6f);
    Animate* fromFrame = Animate::create(animation);
    fromFrame->setStartFrame(3);
    // The start frame shortens the first loop alone: three skipped frames take 0.3 s off 1.2 s,
    // not 0.3 s off each loop.
    EXPECT_FLOAT_EQ(fromFrame->getDuration(), 0.9f);
    // The timing is taken when the action is made; later changes to the animation do not move it.
    animation->setDelayPerUnit(1);
    EXPECT_FLOAT_EQ(fromFrame->getDuration(), 0.9f);
}

TEST_F(AnimateTest, LoopingForeverStaysOnTheBeatOverManyPasses)
{
    Sprite* sprite = addSprite();
    // One pass lasts 0.4 s, so 10 s holds 25 passes. Any time lost or gained where one pass hands
    // over to the next would add up and shift later frames.
    sprite->runAction(RepeatForever::create(Animate::create(stripAnimation(4, 0.1f))));
    // 3 frames of 1/30 s per animation frame, for 10 s.
    const auto shown = framesShown(sprite, 300, 1.0f / 30);
    // After 3 steps the index is 1, and after 12 it is 12 / 3 % 4 = 0, the start of the second
    // pass. ASSERT ends the test at the first mismatch, since the following ones would fail too.
    for (size_t i = 0; i < shown.size(); ++i)
        ASSERT_EQ(shown[i], int((i + 1) / 3 % 4)) << "after " << i + 1 << " frames";
}

TEST_F(AnimateTest, TheSpeedWrapperTaggedForTheCharacterChangesTheFrameRate)
{
    Sprite* sprite = addSprite();
    Speed* speed = Speed::create(RepeatForever::create(Animate::create(stripAnimation(8, 0.1f))), 1);
    speed->setTag(255);
    sprite->runAction(speed);

    EXPECT_EQ(framesShown(sprite, 2, 0.1f), (std::vector<int>{1, 2}));
    // The cast is unchecked, so tag 255 must belong to a Speed on this sprite.
    static_cast<Speed*>(sprite->getActionByTag(255))->setSpeed(2);
    // A new speed changes how fast time runs from here on and keeps the position reached. From 0.2
    // s, two steps at double speed reach 0.4 and 0.6 s; at half speed they reach 0.65 and 0.7 s,
    // frames 6 and 7; at zero the frame stands still.
    EXPECT_EQ(framesShown(sprite, 2, 0.1f), (std::vector<int>{4, 6}));
    speed->setSpeed(0.5f);
    EXPECT_EQ(framesShown(sprite, 2, 0.1f), (std::vector<int>{6, 7}));
    speed->setSpeed(0);
    EXPECT_EQ(framesShown(sprite, 2, 0.1f), (std::vector<int>{7, 7}));
}

TEST_F(AnimateTest, PausingTheSpriteHoldsItsFrame)
{
    Sprite* sprite = addSprite();
    sprite->runAction(Animate::create(stripAnimation(4, 0.1f)));
    EXPECT_EQ(framesShown(sprite, 1, 0.1f), (std::vector<int>{1}));
    sprite->pause();
    EXPECT_EQ(framesShown(sprite, 3, 0.1f), (std::vector<int>{1, 1, 1}));
    sprite->resume();
    // Play goes on from frame 1 to frame 2, so the 0.3 s spent paused is not made up.
    EXPECT_EQ(framesShown(sprite, 1, 0.1f), (std::vector<int>{2}));
}

TEST_F(AnimateTest, TheOriginalFrameComesBackWhenTheAnimationAsksForIt)
{
    for (const bool stoppedEarly : {false, true}) {
        SCOPED_TRACE(stoppedEarly ? "stopped early" : "played to the end");
        Sprite* sprite = addSprite();
        const Rect original = sprite->getTextureRect();
        Animation* animation = stripAnimation(4, 0.1f);
        animation->setRestoreOriginalFrame(true);
        sprite->runAction(Animate::create(animation));
        // Two steps stop inside the 0.4 s animation, at frame 2. Five steps go past its end, so
        // the action has finished by itself.
        framesShown(sprite, stoppedEarly ? 2 : 5, 0.1f);
        if (stoppedEarly) {
            EXPECT_EQ(shownFrame(sprite), 2);
            // No frame is stepped after this, so the stop itself has to put the original rectangle
            // back.
            sprite->stopAllActions();
        }
        EXPECT_EQ(sprite->getTextureRect(), original);
        sprite->removeFromParent();
    }
    Sprite* kept = addSprite();
    kept->runAction(Animate::create(stripAnimation(4, 0.1f)));
    framesShown(kept, 5, 0.1f);
    EXPECT_EQ(shownFrame(kept), 3) << "without the flag the last frame stays";
}

TEST_F(AnimateTest, TheEndCallbackRunsWhenAPlayEnds)
{
    Sprite* once = addSprite();
    Sprite* looping = addSprite();
    int onceEnds = 0, loopEnds = 0;
    Animate* oneShot = Animate::create(stripAnimation(3, 0.1f));
    oneShot->setEndCallback([&] { ++onceEnds; });
    once->runAction(oneShot);
    Animate* pass = Animate::create(stripAnimation(3, 0.1f));
    pass->setEndCallback([&] { ++loopEnds; });
    looping->runAction(RepeatForever::create(pass));

    // Each call also advances the looping sprite. The seven steps below add up to 0.7 s, in which
    // the 0.3 s pass ends twice, at 0.3 and 0.6 s, while the single play ends once.
    framesShown(once, 2, 0.1f);
    EXPECT_EQ(onceEnds, 0);
    framesShown(once, 1, 0.1f);
    EXPECT_EQ(onceEnds, 1);
    EXPECT_EQ(shownFrame(once), 2);
    framesShown(once, 4, 0.1f);
    EXPECT_EQ(onceEnds, 1);
    EXPECT_EQ(loopEnds, 2);
}

TEST_F(AnimateTest, AnEndCallbackMayRemoveTheSpriteFromTheScene)
{
    // Keeps the sprite alive after its removal, so its frame and action count can still be read.
    RefPtr<Sprite> sprite(addSprite());
    Animate* animate = Animate::create(stripAnimation(2, 0.1f));
    animate->setEndCallback([s = sprite.get()] { s->removeFromParent(); });
    // The sequence would reach this callback in the very step in which the animation ends. The
    // removal made by the end callback must keep it from running.
    sprite->runAction(Sequence::create({animate, CallFunc::create([] { FAIL() << "ran after the removal"; })}));
    // The play ends at 0.2 s and leaves its last frame, 1, on the sprite.
    EXPECT_EQ(framesShown(sprite.get(), 3, 0.1f), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(scene()->getChildrenCount(), 0u);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
}

TEST_F(AnimateTest, TheDrawnSpriteShowsTheCurrentFrame)
{
    Sprite* sprite = addSprite();
    // Enlarges the 10-unit frame to 40 units, so the sampled centre lies well away from its edges.
    sprite->setScale(4);
    sprite->runAction(Animate::create(stripAnimation(4, 0.1f)));
    stepFrame(0.25f);
    // At 0.25 s frame 2 is current, and its red is 20 * (2 + 1) = 60.
    EXPECT_TRUE(testsupport::rgbNear(pixelAtDesign(100, 75), Color4B{60, 0, 0, 255}));
}

TEST_F(AnimateTest, ANodeThatIsNotASpriteShowsNothingButTheActionStillRuns)
{
    engine::Node* node = engine::Node::create();
    scene()->addChild(node);
    engine::LogCapture logs;
    node->runAction(Animate::create(stripAnimation(2, 0.1f)));
    // The complaint comes when the action starts, before any frame is stepped.
    EXPECT_TRUE(logs.contains("not a sprite"));
    // Longer than the 0.2 s play, so the action has to finish and leave the node even though it
    // had nothing to show.
    stepFrame(0.25f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(AnimateTest, AnAnimationWithoutFramesMakesNoAction)
{
    engine::LogCapture logs;
    EXPECT_EQ(Animate::create(nullptr), nullptr);
    EXPECT_EQ(Animate::create(Animation::create()), nullptr);
    // One line for the null animation and one for the empty one.
    EXPECT_EQ(logs.lines().size(), 2u);
}

TEST_F(AnimateTest, ActionsShareTheAnimationsFrameListAndKeepItWhenTheAnimationGrows)
{
    RefPtr<Animation> animation = stripAnimation(3, 0.1f);
    // Holding the shared list lets the test compare addresses and count owners. It is one of those
    // owners itself.
    const auto list = animation->getFrameList();
    std::vector<RefPtr<Animate>> actions;
    for (int i = 0; i < 5; ++i)
        actions.emplace_back(Animate::create(animation.get()));
    // The clone goes last, so the checks on actions.back() below cover a cloned action and not a
    // created one.
    actions.emplace_back(actions.front()->clone());
    RefPtr<Animation> copy = animation->clone();
    EXPECT_EQ(copy->getFrameList().get(), list.get());
    EXPECT_EQ(list.use_count(), 1 + 1 + 1 + 6) << "the animation, its clone, this test and every action";

    // Growing the animation copies the list once; the actions play the frames they were made with.
    animation->addSpriteFrame(animation->getFrames()[0]->getSpriteFrame());
    EXPECT_NE(animation->getFrameList().get(), list.get());
    EXPECT_EQ(animation->getFrameCount(), 4u);
    EXPECT_EQ(copy->getFrameCount(), 3u);
    // Still three frames of 0.1 s. Had the new frame gone into the shared list, the actions and
    // the cloned animation would have grown with it.
    EXPECT_FLOAT_EQ(actions.back()->getDuration(), 0.3f);
    Sprite* sprite = addSprite();
    sprite->runAction(actions.back().get());
    EXPECT_EQ(framesShown(sprite, 7, 0.05f), (std::vector<int>{0, 1, 1, 2, 2, 2, 2}));
}

/*
 * Steps small armatures through their animations by fixed amounts of time and checks the events
 * raised, the state times and the resulting poses. Most tests build an armature from a fixture or
 * from inline JSON, start or fade an animation, call advanceTime(), and then read bones, slots or
 * states. Expected numbers follow from seconds times frame rate, which gives the frame, and from
 * linear mixing between keyframes or between fading states. run() gathers events over several
 * steps, while the tween test calls easedProgress() directly without an armature.
 */
#include "dragonbones/Animation.h"

#include "dragonbones/Armature.h"
#include "dragonbones/SkeletonFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace dragonbones;
using skeletontest::buildArmature;
using skeletontest::readJson;

namespace {

constexpr float kDeg = kPi / 180;

// One event together with the step that raised it. It holds its own strings, so entries stay valid
// after the armature moves on to later steps. The defaulted comparison lets a test match whole
// vectors, order included.
struct Seen {
    int step;
    EventType type;
    std::string animation;
    std::string name;
    bool isLast;
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print entries when a
// comparison fails.
std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    return out << "{step " << s.step << ", type " << int(s.type) << ", " << s.animation << ", " << s.name
               << (s.isLast ? ", last}" : "}");
}

// Steps the armature and keeps the events of the kinds asked for.
std::vector<Seen> run(Armature& armature, int steps, float dt, std::initializer_list<EventType> kinds)
{
    std::vector<Seen> seen;
    // Steps count from 1, so step n ends n * dt after the call. Events have to be read after each
    // advanceTime(), since events() holds those of the latest step.
    for (int step = 1; step <= steps; ++step) {
        armature.advanceTime(dt);
        for (const AnimationEvent& e : armature.events())
            if (std::find(kinds.begin(), kinds.end(), e.type) != kinds.end())
                seen.push_back({step, e.type, e.animationName, e.name, e.isLastAnimation});
    }
    return seen;
}

TEST(AnimationEvents, ProgressBarFramesInOrderAtTheirFrames)
{
    auto armature = skeletontest::buildFixtureArmature("progress_bar", "progress_bar");
    ASSERT_TRUE(armature);
    // Three frames a step at 24 frames a second: the events lie at frames 0, 50 and 100.
    const auto seen = run(*armature, 40, 0.125f, {EventType::Start, EventType::Frame, EventType::Complete,
                                                   EventType::LoopComplete});
    // Step 16 ends at frame 48 and step 17 at 51, so frame 50 falls in step 17. Likewise step 33
    // ends at 99 and step 34 at 102, which crosses frame 100. The frame event there must come
    // before Complete, and a single play raises no LoopComplete.
    const std::vector<Seen> expected = {{1, EventType::Start, "idle", "", true},
                                        {1, EventType::Frame, "idle", "startEvent", true},
                                        {17, EventType::Frame, "idle", "middleEvent", true},
                                        {34, EventType::Frame, "idle", "completeEvent", true},
                                        {34, EventType::Complete, "idle", "", true}};
    EXPECT_EQ(seen, expected);
}

TEST(AnimationEvents, ProgressBarStartsItsChildAnimationsFromItsFrames)
{
    auto armature = skeletontest::buildFixtureArmature("progress_bar", "progress_bar");
    ASSERT_TRUE(armature);
    // The child belongs to the slot's display, so this reference is good only while the parent
    // armature lives.
    const Armature& loading = *armature->getSlot("loading")->currentDisplay()->child;
    armature->advanceTime(0.125f);
    EXPECT_EQ(loading.getAnimation().getLastAnimationName(), "idle");
    // With the step above this makes 35 steps, or 105 frames, enough to pass the event at frame
    // 100 that switches the child to "hide".
    for (int i = 0; i < 34; ++i)
        armature->advanceTime(0.125f);
    EXPECT_EQ(loading.getAnimation().getLastAnimationName(), "hide");
    // The bar's scale tweens from 0.01 to 1 over the animation and stays at the end.
    EXPECT_NEAR(armature->getBone("bar")->globalTransform.scaleX, 1, 1e-5);
}

TEST(AnimationEvents, BoneEventsNameTheirBone)
{
    const auto data = readJson(R"({"name":"s","armature":[{"name":"a","frameRate":10,"bone":[{"name":"root"},{"name":"foot","parent":"root"}],
        "animation":[{"name":"walk","duration":10,"frame":[{"duration":4},{"duration":6,"events":[{"name":"step","bone":"foot"}]}]}]}]})");
    auto armature = buildArmature(data, "a");
    ASSERT_TRUE(armature);
    armature->getAnimation().play("walk");
    // The second keyframe begins after 4 frames, at 0.4 s with 10 frames a second, so a step of
    // 0.5 s crosses it once.
    armature->advanceTime(0.5f);
    std::vector<std::pair<std::string, std::string>> events;
    for (const AnimationEvent& e : armature->events())
        if (e.type == EventType::Frame)
            events.emplace_back(e.name, e.bone);
    EXPECT_EQ(events, (std::vector<std::pair<std::string, std::string>>{{"step", "foot"}}));
}

TEST(AnimationPlayback, LoopsForEverOrAsOftenAsAsked)
{
    auto armature = skeletontest::buildFixtureArmature("mecha_1002_101d_show", "mecha_1002_101d");
    ASSERT_TRUE(armature);
    // The idle is 80 frames at 25 a second, 3.2 s a loop, and loops for ever.
    auto seen = run(*armature, 13, 0.5f, {EventType::LoopComplete, EventType::Complete});
    // Step 7 ends at 3.5 s, the first past 3.2 s, and step 13 at 6.5 s, the first past 6.4 s.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].step, 7);
    EXPECT_EQ(seen[1].step, 13);
    EXPECT_EQ(seen[1].type, EventType::LoopComplete);

    // The numbers are fade time, duration and play count. With two plays, the first lap ends in
    // LoopComplete and the second in Complete instead. The 20 steps run to 10 s, well past the end
    // at 6.4 s, to show that nothing follows.
    ASSERT_TRUE(armature->getAnimation().fadeIn("idle", 0, -1, 2));
    seen = run(*armature, 20, 0.5f, {EventType::LoopComplete, EventType::Complete});
    EXPECT_EQ(seen, (std::vector<Seen>{{7, EventType::LoopComplete, "idle", "", true},
                                       {13, EventType::Complete, "idle", "", true}}));
    EXPECT_TRUE(armature->getAnimation().getLastAnimationState()->isCompleted());
    EXPECT_FALSE(armature->getAnimation().isPlaying());
    // Played again after its end, it starts over with the same play count.
    armature->getAnimation().play();
    // LoopComplete at step 7 shows the count of two starting afresh: with a single play left, the
    // lap would end in Complete, which is not collected here, and the entry would be missing.
    seen = run(*armature, 7, 0.5f, {EventType::Start, EventType::LoopComplete});
    EXPECT_EQ(seen, (std::vector<Seen>{{1, EventType::Start, "idle", "", true},
                                       {7, EventType::LoopComplete, "idle", "", true}}));
}

TEST(AnimationPlayback, TimeScaleAndDurationStretchTime)
{
    auto armature = skeletontest::buildFixtureArmature("mecha_1002_101d_show", "mecha_1002_101d");
    ASSERT_TRUE(armature);
    Animation& animation = armature->getAnimation();
    animation.setTimeScale(2);
    armature->advanceTime(0.5f);
    // 0.5 s at scale 2 moves the state by 1 s.
    EXPECT_NEAR(animation.getLastAnimationState()->getCurrentTime(), 1.0f, 1e-5);
    // Back to 1, or the animation's scale would combine with the state's own below.
    animation.setTimeScale(1);
    // The whole 3.2 s loop in 1.6 s.
    AnimationState* state = animation.fadeIn("idle", 0, 1.6f);
    ASSERT_TRUE(state);
    // 3.2 s squeezed into 1.6 s gives a scale of 2, so the next 0.4 s moves the state to 0.8 s.
    EXPECT_FLOAT_EQ(state->getTimeScale(), 2);
    armature->advanceTime(0.4f);
    EXPECT_NEAR(animation.getLastAnimationState()->getCurrentTime(), 0.8f, 1e-5);
    // A huge step is no loop of its own per lap.
    armature->advanceTime(1e9f);
    // The step covers some 600 million laps, far too many to visit one by one. The check is a
    // loose lower bound, because floats near 1e9 lie 64 apart and the position within a lap
    // carries no meaning.
    EXPECT_GE(animation.getLastAnimationState()->getCurrentPlayTimes(), 1);
    EXPECT_FALSE(animation.fadeIn("no such animation"));
}

TEST(AnimationPlayback, StopHoldsThePose)
{
    auto armature = skeletontest::buildFixtureArmature("mecha_1002_101d_show", "mecha_1002_101d");
    ASSERT_TRUE(armature);
    armature->advanceTime(0.4f);
    armature->getAnimation().stop();
    const float y = armature->getBone("root")->global.ty;
    armature->advanceTime(0.4f);
    // Compared exactly, since a stopped animation must not change the pose even by rounding.
    EXPECT_EQ(armature->getBone("root")->global.ty, y);
    // Without a name the stopped state resumes. Starting over would reach 0.4 s again and give the
    // same y, so the inequality below depends on time going on to 0.8 s.
    armature->getAnimation().play();
    armature->advanceTime(0.4f);
    EXPECT_NE(armature->getBone("root")->global.ty, y);
}

// One bone moved by two animations: "slide" from x 0 to 100 over a second, "hold" at 40.
const char* kTwoAnimations = R"({"name":"s","armature":[{"name":"a","frameRate":10,"bone":[{"name":"root"},
    {"name":"b","parent":"root","transform":{"x":1000}}],
  "animation":[
    {"name":"slide","duration":10,"playTimes":0,"bone":[{"name":"b","translateFrame":[{"duration":10,"tweenEasing":0},{"duration":0,"x":100}]}]},
    {"name":"hold","duration":10,"playTimes":0,"fadeInTime":0.4,"bone":[{"name":"b","translateFrame":[{"duration":10,"x":40},{"duration":0,"x":40}]}]},
    {"name":"still","duration":0}]}]})";

// The bone rests at x 1000 under a root at 0, so subtracting that leaves the offset the animations
// add.
float boneX(const Armature& armature) { return armature.getBone("b")->global.tx - 1000; }

TEST(AnimationFades, CrossFadeBlendsAndPausesBoth)
{
    auto armature = buildArmature(readJson(kTwoAnimations), "a");
    ASSERT_TRUE(armature);
    Animation& animation = armature->getAnimation();
    animation.play("slide");
    armature->advanceTime(0.5f);
    EXPECT_NEAR(boneX(*armature), 50, 1e-3);

    // Fade in "hold" with its own 0.4 s, both paused while fading.
    animation.fadeIn("hold", -1, -1, -1, 0, "", FadeOutMode::SameLayerAndGroup, true);
    // Half of the 0.4 s fade, so both states weigh 0.5. "slide" is frozen at x 50 and "hold" gives
    // 40 even at time 0, which mixes to 45.
    armature->advanceTime(0.2f);
    ASSERT_EQ(animation.getStates().size(), 2u);
    EXPECT_NEAR(animation.getStates()[0].getCurrentTime(), 0.5f, 1e-6) << "the fading-out state stands still";
    EXPECT_NEAR(animation.getStates()[1].getCurrentTime(), 0.f, 1e-6) << "the fading-in state waits";
    EXPECT_NEAR(boneX(*armature), 0.5f * 50 + 0.5f * 40, 1e-3);

    const auto seen = run(*armature, 1, 0.2f, {EventType::FadeInComplete, EventType::FadeOutComplete});
    // The second 0.2 s finishes the fade. "slide" stands first in the state list and reports
    // first, with isLast false because "hold" is still there; it is then dropped from the list.
    EXPECT_EQ(seen, (std::vector<Seen>{{1, EventType::FadeOutComplete, "slide", "", false},
                                       {1, EventType::FadeInComplete, "hold", "", true}}));
    ASSERT_EQ(animation.getStates().size(), 1u);
    EXPECT_NEAR(boneX(*armature), 40, 1e-3);
}

TEST(AnimationFades, UnpausedFadeKeepsTimeRunning)
{
    auto armature = buildArmature(readJson(kTwoAnimations), "a");
    ASSERT_TRUE(armature);
    Animation& animation = armature->getAnimation();
    animation.play("slide");
    animation.fadeIn("hold", 1.0f, -1, -1, 0, "", FadeOutMode::SameLayerAndGroup, false);
    armature->advanceTime(0.25f);
    EXPECT_NEAR(animation.getStates()[0].getCurrentTime(), 0.25f, 1e-6);
    // A quarter of the one-second fade has passed, and "slide" has meanwhile run to frame 2.5, x
    // 25. The mix is 18.75 + 10 = 28.75.
    EXPECT_NEAR(boneX(*armature), 0.75f * 25 + 0.25f * 40, 1e-3);
}

TEST(AnimationFades, HigherLayerTakesItsWeightFirst)
{
    auto armature = buildArmature(readJson(kTwoAnimations), "a");
    ASSERT_TRUE(armature);
    Animation& animation = armature->getAnimation();
    animation.play("slide");
    armature->advanceTime(0.5f);
    AnimationState* top = animation.fadeIn("hold", 0, -1, -1, 1, "upper");
    ASSERT_TRUE(top);
    // A step of zero recomputes the pose without moving time, so "slide" stays at x 50 while the
    // new state takes effect.
    armature->advanceTime(0);
    EXPECT_EQ(animation.getStates().size(), 2u) << "another layer fades nothing out";
    // At full weight the upper layer leaves no share for the one below.
    EXPECT_NEAR(boneX(*armature), 40, 1e-3);
    animation.getState("hold")->setWeight(0.25f);
    armature->advanceTime(0);
    // The upper layer takes 0.25 and the lower gets the remaining 0.75: 10 + 37.5 = 47.5.
    EXPECT_NEAR(boneX(*armature), 0.25f * 40 + 0.75f * 50, 1e-3);
}

TEST(AnimationTweens, EasingAndCurves)
{
    // Control points (0.42, 0) and (0.58, 1) of a cubic Bezier from (0, 0) to (1, 1). They mirror
    // each other about the centre, so progress 0.5 maps to 0.5.
    const std::vector<float> curves = {0.42f, 0, 0.58f, 1};
    // Easing 1 is 1 - (1 - t)², giving 0.75 at 0.5; -1 is t², giving 0.25. Easing 2 follows 2t² in
    // its first half, so 0.25 becomes 0.125. A fraction mixes with linear: easing 0.5 gives the
    // mean of 0.5 and 0.75, or 0.625. None holds the start value, hence 0 at 0.7.
    const struct {
        Tween tween;
        float at, expected;
    } cases[] = {
        {{Tween::Kind::None}, 0.7f, 0},
        {{Tween::Kind::Linear}, 0.3f, 0.3f},
        {{Tween::Kind::Easing, 1}, 0.5f, 0.75f},
        {{Tween::Kind::Easing, -1}, 0.5f, 0.25f},
        {{Tween::Kind::Easing, 2}, 0.25f, 0.125f},
        {{Tween::Kind::Easing, 0.5f}, 0.5f, 0.625f},
        {{Tween::Kind::Curve, 0, 0, 4}, 0.5f, 0.5f},
        {{Tween::Kind::Curve, 0, 0, 4}, 0.f, 0.f},
        {{Tween::Kind::Curve, 0, 0, 4}, 1.f, 1.f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(easedProgress(c.tween, curves, c.at), c.expected, 1e-3) << int(c.tween.kind) << " at " << c.at;
    // Ease in and out: slow at the ends.
    EXPECT_LT(easedProgress({Tween::Kind::Curve, 0, 0, 4}, curves, 0.2f), 0.2f);
    EXPECT_GT(easedProgress({Tween::Kind::Curve, 0, 0, 4}, curves, 0.8f), 0.8f);
}

TEST(AnimationTweens, RotationTakesTheShortWayUnlessTold)
{
    // Splices an extra JSON member into the first keyframe and returns the root's angle in degrees
    // half way through the turn.
    const auto rotation = [](const char* clockwise) {
        const auto data = readJson(std::string(R"({"name":"s","armature":[{"name":"a","frameRate":10,"bone":[{"name":"root"}],
            "animation":[{"name":"turn","duration":10,"bone":[{"name":"root","rotateFrame":[
              {"duration":10,"tweenEasing":0,"rotate":170)") + clockwise + R"(},{"duration":0,"rotate":-170}]}]}]}]})");
        auto armature = buildArmature(data, "a");
        armature->getAnimation().play("turn");
        armature->advanceTime(0.5f);
        return normalizeRadians(armature->bones()[0].globalTransform.rotation) / kDeg;
    };
    // From 170 to -170 the short way is 20 degrees through the half turn, so the middle is 180.
    // Rounding may normalise that to either sign, hence abs().
    EXPECT_NEAR(std::abs(rotation("")), 180, 1e-3);
    // Forced the other way, the bone travels 340 degrees down from 170, and the middle is 170 -
    // 170 = 0.
    EXPECT_NEAR(rotation(R"(,"clockwise":-1)"), 0, 1e-3);
}

TEST(AnimationPoses, ColourDisplayAndDrawOrderTimelines)
{
    const auto data = readJson(R"({"name":"s","armature":[{"name":"a","frameRate":10,"bone":[{"name":"root"}],
        "slot":[{"name":"x","parent":"root"},{"name":"y","parent":"root","color":{"aM":50}}],
        "animation":[{"name":"blink","duration":10,
          "slot":[{"name":"y","colorFrame":[{"duration":10,"tweenEasing":0,"value":{"aM":0,"rM":50}},{"duration":0}],
                   "displayFrame":[{"duration":5},{"duration":5,"value":-1}]}],
          "zOrder":{"frame":[{"duration":5},{"duration":5,"zOrder":[1,-1]}]}}]}]})");
    auto armature = buildArmature(data, "a");
    ASSERT_TRUE(armature);
    armature->getAnimation().play("blink");
    armature->advanceTime(0.25f);
    const Slot& y = *armature->getSlot("y");
    // Frame 2.5 of 10 is a quarter of the tween, and the empty last keyframe means full colour.
    // Alpha goes from 0 to 1 and gives 0.25; red goes from 0.5 to 1 and gives 0.625. The slot's
    // own 50 percent alpha is replaced, not multiplied in, which would give 0.125.
    EXPECT_NEAR(y.color.alphaMultiplier, 0.25f, 1e-5);
    EXPECT_NEAR(y.color.redMultiplier, 0.625f, 1e-5);
    EXPECT_EQ(y.displayIndex, 0);
    EXPECT_EQ(armature->drawOrder(), (std::vector<int>{0, 1}));
    // Now at frame 7.5, past the keyframes at frame 5. The display value -1 hides the slot, and
    // the pair [1,-1] moves slot 1 one place back, ahead of slot 0 in the draw order.
    armature->advanceTime(0.5f);
    EXPECT_EQ(y.displayIndex, -1);
    EXPECT_EQ(armature->drawOrder(), (std::vector<int>{1, 0}));
    // A state with no say leaves the slot's own colour.
    armature->getAnimation().fadeIn("blink", 0)->setWeight(0);
    // A zero step is enough to apply the new weight to the slot colour.
    armature->advanceTime(0);
    EXPECT_NEAR(y.color.alphaMultiplier, 0.5f, 1e-5);
}

} // namespace

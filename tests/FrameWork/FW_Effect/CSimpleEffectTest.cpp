/*
 * Tests a single effect: how it picks and mirrors its art, places itself, plays frames, fades,
 * scales and resets. Most tests install numbered sheets, start an effect through the manager and
 * then set it up directly. Many settings only mark the animation for rebuilding, and the next
 * update does the work, so a short step comes before the frame checks. Sheet names carry the art
 * number and the art direction, which lets a test tell which sheet is on show.
 */
#include "EffectFixture.h"
#include "../FW_GameScene/CameraTestWorld.h"

#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffect.h"
#include "FrameWork/FW_GameScene/CCamera.h"
#include "engine/actions/Speed.h"
#include "engine/scene/Node.h"

namespace {

class CSimpleEffectTest : public EffectFixture {
protected:
    // A map effect of art 12 at (100, 40), not ended by its art, its defaults set up for it.
    CSimpleEffect* startEffect(int dir = 2, bool loop = true, int fps = 0)
    {
        // The defaults come before the start, which takes the registration point (8, 8), 10 frames
        // a second and the art scale of 100 percent from them.
        mgr().SetEffInfo(12, 8, 8, 10);
        mgr().SetEffInfoScale(12, 100);
        const int64_t id = mgr().StartSimpleEff(12, 100, 40, 0, dir, loop, fps, 2, 0, false);
        return mgr().GetEffect(id);
    }
};

TEST_F(CSimpleEffectTest, DirectionsPickTheirArtAndMirror)
{
    // One row gives a direction type and a requested direction, then the art direction expected,
    // whether it is flipped, and whether one sheet serves all directions.
    struct Case {
        int dirType;
        int dir;
        int resDir;
        bool mirror;
        bool singleDir;
    };
    // Type 0 has art for 2, 3, 6, 8 and 9 and flips 3, 6 and 9 to serve 1, 4 and 7. Type 1 uses
    // art 2 for its direction. Type 2 has only 3 and 9: directions 1 and 2 flip 3, directions 4
    // and 7 flip 9, and the rest use one of the two unflipped.
    const Case cases[] = {
        {0, 2, 2, false, false}, {0, 3, 3, false, false}, {0, 6, 6, false, false}, {0, 8, 8, false, false},
        {0, 9, 9, false, false}, {0, 1, 3, true, false},  {0, 4, 6, true, false},  {0, 7, 9, true, false},
        {5, 4, 6, true, false},  {1, 7, 2, false, true},  {2, 1, 3, true, false},  {2, 2, 3, true, false},
        {2, 4, 9, true, false},  {2, 7, 9, true, false},  {2, 8, 9, false, false}, {2, 9, 9, false, false},
        {2, 3, 3, false, false}, {2, 6, 3, false, false}, {2, 5, 3, false, false},
    };
    for (const Case& c : cases) {
        CSimpleEffect* effect = CSimpleEffect::create();
        effect->SetDirType(c.dirType);
        effect->SetDir(c.dir);
        EXPECT_EQ(effect->GetResDir(), c.resDir) << "type " << c.dirType << " dir " << c.dir;
        EXPECT_EQ(effect->IsMirror(), c.mirror) << "type " << c.dirType << " dir " << c.dir;
        EXPECT_EQ(effect->IsSingleDir(), c.singleDir) << "type " << c.dirType << " dir " << c.dir;
    }
}

TEST_F(CSimpleEffectTest, UnknownDirectionsAndTypesKeepTheArtDirection)
{
    for (const auto& [dirType, dir] : {std::pair{0, 5}, std::pair{0, -1}, std::pair{3, 1}, std::pair{7, 4}}) {
        CSimpleEffect* effect = CSimpleEffect::create();
        // Type 0 with direction 4 first sets up art direction 6, mirrored. This differs from a new
        // effect's state, so the checks can tell keeping from resetting.
        effect->SetDirType(0);
        effect->SetDir(4);
        effect->SetDirType(dirType);
        effect->SetDir(dir);
        // The requested direction is stored even when no art matches it; only the art direction
        // and the flip keep their old values.
        EXPECT_EQ(effect->GetDir(), dir);
        EXPECT_EQ(effect->GetResDir(), 6) << "type " << dirType << " dir " << dir;
        EXPECT_TRUE(effect->IsMirror()) << "type " << dirType << " dir " << dir;
    }
}

TEST_F(CSimpleEffectTest, TheSameDirectionWithoutForceOnlyMarksTheArtDirty)
{
    installSheets({numberedSheet(12, 6, 3), numberedSheet(12, 3, 3)});
    CSimpleEffect* effect = startEffect(6, true, 10);
    // The short step builds the animation at frame 0 and the full one moves it to frame 1, so a
    // later rebuild shows as a return to frame 0.
    step(0.01f);
    step(0.1f);
    ASSERT_TRUE(shows(*effect, "se_00012_6", 1));

    // A new type applies from the next SetDir, which it forces through.
    effect->SetDirType(2);
    // Changing the type alone leaves the art direction as it was.
    EXPECT_EQ(effect->GetResDir(), 6);
    effect->SetDir(6);
    // The direction asked for is the same 6 as before, yet it is worked out again because the type
    // changed: type 2 maps 6 to 3.
    EXPECT_EQ(effect->GetResDir(), 3);
    step(0.01f);
    step(0.1f);
    ASSERT_TRUE(shows(*effect, "se_00012_3", 1));

    // A new resource puts the type back to 0 without forcing: the same direction keeps the art
    // direction of type 2, and only rebuilds the animation from its first frame.
    effect->SetEffectID(12);
    effect->SetDir(6);
    EXPECT_EQ(effect->GetResDir(), 3);
    EXPECT_FALSE(effect->IsMirror());
    step(0.01f);
    EXPECT_TRUE(shows(*effect, "se_00012_3", 0));
}

TEST_F(CSimpleEffectTest, MissingFacingArtFallsBackToDirectionTwoAndKeepsMirroringUnlessRotated)
{
    // Only direction 2 has a sheet, while direction 4 asks for sheet 6 mirrored, so the update has
    // to fall back.
    installSheets({numberedSheet(12, 2, 3)});
    CSimpleEffect* effect = startEffect(4);
    ASSERT_EQ(effect->GetResDir(), 6);
    step();
    EXPECT_TRUE(effect->isVisible());
    EXPECT_FALSE(effect->IsFinish());
    EXPECT_TRUE(effect->IsSingleDir());
    EXPECT_TRUE(shows(*effect, "se_00012_2", 0));
    // The flip chosen for direction 4 outlives the fallback, so the effect still faces the right
    // way with the shared sheet.
    EXPECT_TRUE(effect->GetInnerSprite()->isFlippedX());

    // Once the effect is rotated, the angle gives the facing of the shared sheet, and the flip is
    // dropped.
    effect->SetRotation(30);
    step();
    EXPECT_FALSE(effect->GetInnerSprite()->isFlippedX());
    EXPECT_FLOAT_EQ(effect->getRotation(), 30);
}

TEST_F(CSimpleEffectTest, MirroringPutsTheRegistrationPointOnTheOrigin)
{
    installSheets({numberedSheet(12, 6, 1)});
    CSimpleEffect* effect = startEffect(6);
    step();
    const engine::Sprite* inner = effect->GetInnerSprite();
    // The sprite hangs from its top left corner, moved by (-8, 8), so the registration point 8
    // right and 8 down of that corner falls on the origin.
    EXPECT_EQ(inner->getAnchorPoint(), engine::Vec2(0, 1));
    EXPECT_EQ(inner->getPosition(), engine::Vec2(-8, 8));

    mgr().SetEffectDir(1, 4);
    step();
    EXPECT_TRUE(inner->isFlippedX());
    // Flipping the picture also flips the registration point, which now lies 8 left of the right
    // edge. Anchoring at the top right corner and moving by +8 brings it back to the origin.
    EXPECT_EQ(inner->getAnchorPoint(), engine::Vec2(1, 1));
    EXPECT_EQ(inner->getPosition(), engine::Vec2(8, 8));
}

TEST_F(CSimpleEffectTest, MapEffectsFollowTheScreenAndSortByTheirY)
{
    installSheets({numberedSheet(12, 2, 1)});
    CSimpleEffect* effect = startEffect();
    step();
    // The screen's y grows downwards, the engine's upwards; the view is 150 units high.
    EXPECT_EQ(effect->getPosition(), engine::Vec2(100, 110));
    // The z-order is the map y plus 1, here 40 + 1, so effects lower on the screen are drawn in
    // front.
    EXPECT_EQ(effect->getLocalZOrder(), 41);
    mgr().SetEffectPos(1, 30, 60);
    step();
    EXPECT_EQ(effect->getPosition(), engine::Vec2(30, 90));
    EXPECT_EQ(effect->getLocalZOrder(), 61);

    // Other z types ignore y: type 1 puts the effect behind at -1, and types 2 and 7 put it in
    // front at 9999.
    for (const auto& [zType, z] : {std::pair{1, -1}, std::pair{2, 9999}, std::pair{7, 9999}}) {
        mgr().SetEffectZType(1, zType);
        step();
        EXPECT_EQ(effect->getLocalZOrder(), z) << "z type " << zType;
    }
}

TEST_F(CSimpleEffectTest, MapEffectsArePlacedAgainOnlyWhenTheCameraMovesThemToAnotherPixel)
{
    installSheets({numberedSheet(12, 2, 1)});
    testcamera::RecordingWorld world;
    CCamera& camera = *CCamera::instance();
    camera.setWorld(&world);
    CSimpleEffect* effect = startEffect();
    step();
    ASSERT_EQ(effect->getPosition(), engine::Vec2(100, 110));

    // The expected place comes from the camera itself, cut to whole pixels and turned over the
    // view height of 150. The test thus needs no assumption about where focusLT leaves the view.
    const auto placed = [&camera] {
        const engine::Vec2 screen = camera.convertWorldToScreen(100, 40);
        return engine::Vec2(float(int(screen.x)), 150 - float(int(screen.y)));
    };
    camera.focusLT(300, 100);
    step();
    // Guards the next check: had the camera not moved the effect, an effect that was never placed
    // again would pass as well.
    ASSERT_NE(placed(), engine::Vec2(100, 110));
    EXPECT_EQ(effect->getPosition(), placed());
    // Moved by hand, it stays where it was put until its screen position changes.
    effect->setPosition(0, 0);
    step();
    EXPECT_EQ(effect->getPosition(), engine::Vec2(0, 0));
    camera.focusLT(600, 300);
    step();
    EXPECT_EQ(effect->getPosition(), placed());
    // The view goes back to the corner while the world is still set. The pointer is then cleared,
    // because the world is a local variable and the camera outlives it.
    camera.focusLT(0, 0);
    camera.setWorld(nullptr);
}

TEST_F(CSimpleEffectTest, FrameRateZeroFreezesOnTheRangesFirstFrame)
{
    installSheets({numberedSheet(12, 2, 6)});
    CSimpleEffect* effect = startEffect(2, true, 0);
    // A frame rate of 0 shows one still frame. Five seconds of steps must not move it off frame 2,
    // where the range starts.
    effect->SetFPS(0);
    effect->SetFrameBound(2, 4);
    for (int i = 0; i < 10; ++i)
        step(0.5f);
    EXPECT_TRUE(shows(*effect, "se_00012_2", 2));
}

TEST_F(CSimpleEffectTest, NegativeFrameRatePlaysTheRangeBackwards)
{
    installSheets({numberedSheet(12, 2, 6)});
    // The sign sets the playing direction and the size the speed, so the range 1..4 runs from 4
    // down to 1 at 0.1 s a frame.
    CSimpleEffect* effect = startEffect(2, false, -10);
    effect->SetFrameBound(1, 4);
    std::vector<int> seen;
    step(0.05f);
    for (int i = 0; i < 4; ++i) {
        seen.push_back(shownFrame(*effect, "se_00012_2", 6));
        step(0.1f);
    }
    EXPECT_EQ(seen, (std::vector<int>{4, 3, 2, 1}));
    // The four frames are used up, so this step carries the one-shot effect past its end.
    step(0.1f);
    EXPECT_TRUE(effect->IsFinish());
}

TEST_F(CSimpleEffectTest, FrameRangesFollowTheBoundRules)
{
    installSheets({numberedSheet(12, 2, 5)});
    struct Case {
        int first, last;
        int firstShown, lastShown;
    };
    // A negative first counts as 0, a negative or too large last as the final frame, and a last
    // below first restarts from frame 0.
    const Case cases[] = {{-3, 2, 0, 2}, {1, -1, 1, 4}, {1, 99, 1, 4}, {3, 1, 0, 1}, {2, 2, 2, 2}};
    for (const Case& c : cases) {
        CSimpleEffect* effect = startEffect(2, false, 10);
        effect->SetFrameBound(c.first, c.last);
        step(0.01f);
        EXPECT_EQ(shownFrame(*effect, "se_00012_2", 5), c.firstShown) << c.first << ".." << c.last;
        // The longest range, 1..4, lasts 0.4 s, so 0.8 s finishes each case and leaves its last
        // frame on show.
        for (int i = 0; i < 8; ++i)
            step(0.1f);
        EXPECT_TRUE(effect->IsFinish()) << c.first << ".." << c.last;
        EXPECT_EQ(shownFrame(*effect, "se_00012_2", 5), c.lastShown) << c.first << ".." << c.last;
        // The next case gets this same object back from the pool, so each case also checks that no
        // bounds are left from the one before.
        mgr().ClearAllSimpelEff();
    }
}

TEST_F(CSimpleEffectTest, FrameBoundsApplyToOneRebuild)
{
    installSheets({numberedSheet(12, 2, 5)});
    CSimpleEffect* effect = startEffect(2, true, 10);
    effect->SetFrameBound(3, 4);
    step(0.01f);
    EXPECT_EQ(shownFrame(*effect, "se_00012_2", 5), 3);
    // Setting the rate it already has still rebuilds the animation. The bounds were used up by the
    // first rebuild, so the full range starts again at frame 0.
    effect->SetFPS(10);
    step(0.01f);
    EXPECT_EQ(shownFrame(*effect, "se_00012_2", 5), 0);
}

TEST_F(CSimpleEffectTest, FadesRunTheAlphaAndStop)
{
    installSheets({numberedSheet(12, 2, 1)});
    CSimpleEffect* effect = startEffect();
    // Fades from 1 to 0.2 over one second. After a quarter the alpha is 1 - 0.8 * 0.25 = 0.8,
    // which is opacity 204 of 255.
    effect->FadeOut(1.0f, 0.2f);
    step(0.25f);
    EXPECT_NEAR(effect->GetAlpha(), 0.8f, 1e-5);
    EXPECT_EQ(effect->getOpacity(), 204);
    // Cascading lets the inner sprite follow the opacity of the effect. It is switched off again
    // once the effect is fully opaque.
    EXPECT_TRUE(effect->isCascadeOpacityEnabled());
    step(0.25f);
    step(0.25f);
    step(0.25f);
    EXPECT_FLOAT_EQ(effect->GetAlpha(), 0.2f);
    // One step past the end: the alpha stays at its target and does not run on below 0.2.
    step(0.25f);
    EXPECT_FLOAT_EQ(effect->GetAlpha(), 0.2f);

    // Here the second argument is the starting alpha, so the fade climbs from 0 to 1 and stands at
    // 0.5 halfway through.
    effect->FadeIn(0.5f, 0.0f);
    step(0.25f);
    EXPECT_NEAR(effect->GetAlpha(), 0.5f, 1e-5);
    step(0.25f);
    EXPECT_FLOAT_EQ(effect->GetAlpha(), 1.0f);
    EXPECT_EQ(effect->getOpacity(), 255);
    EXPECT_FALSE(effect->isCascadeOpacityEnabled());
}

TEST_F(CSimpleEffectTest, ScalesCombineWithTheGlobalScaleAndTheArtScale)
{
    CSimpleEffect* effect = startEffect();
    // A y scale of 0 means the same as x, not a flat picture.
    effect->SetScaleEx(2.0f, 0);
    EXPECT_FLOAT_EQ(effect->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(effect->getScaleY(), 2.0f);
    effect->SetGlobalScale(1.5f);
    effect->SetScaleEx(2.0f, 0.5f);
    // The global scale multiplies both axes: 2 * 1.5 = 3 and 0.5 * 1.5 = 0.75. GetScale still
    // reports the effect's own x scale, without the global part.
    EXPECT_FLOAT_EQ(effect->getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(effect->getScaleY(), 0.75f);
    EXPECT_FLOAT_EQ(effect->GetScale(), 2.0f);
    effect->SetScale(1.0f);
    EXPECT_FLOAT_EQ(effect->getScaleY(), 1.5f);
    effect->SetOrgScale(0.8f);
    // Art stored at 0.8 of its size is enlarged by 1 / 0.8 = 1.25. This goes to the inner sprite
    // and so stays apart from the scale of the effect.
    EXPECT_FLOAT_EQ(effect->GetInnerSprite()->getScaleX(), 1.25f);
}

TEST_F(CSimpleEffectTest, TemporarySpeedGoesBackToOneAfterItsTime)
{
    installSheets({numberedSheet(12, 2, 4)});
    CSimpleEffect* effect = startEffect();
    // The speed action is expected once an update has built the animation, so the step comes
    // before SetFPSTimesLast changes its speed.
    step();
    ASSERT_NE(effect->GetSpeedAction(), nullptr);
    EXPECT_EQ(effect->GetSpeedAction()->getTag(), 255);
    effect->SetFPSTimesLast(3.0f, 0.5f);
    EXPECT_FLOAT_EQ(effect->GetSpeedAction()->getSpeed(), 3.0f);
    step(0.25f);
    step(0.25f);
    // Exactly 0.5 s have passed and the faster speed still holds. The first update beyond that
    // time puts it back to 1.
    EXPECT_FLOAT_EQ(effect->GetSpeedAction()->getSpeed(), 3.0f);
    step(0.25f);
    EXPECT_FLOAT_EQ(effect->GetSpeedAction()->getSpeed(), 1.0f);
}

TEST_F(CSimpleEffectTest, EndPutsEverythingBack)
{
    installSheets({numberedSheet(12, 6, 2)});
    // Direction 4 is served by sheet 6 mirrored, which is why the sheet name below ends in 6 and
    // why the mirror flag has something to reset.
    CSimpleEffect* effect = startEffect(4);
    effect->SetBlendMode(CSimpleEffect::BLEND_ADD);
    effect->SetColor(10, 20, 300);
    effect->SetRotation(45);
    effect->SetScale(2);
    effect->SetAlpha(0.5f);
    step();
    ASSERT_STREQ(effect->GetPlistName(), "effect/se_00012_6.plist");
    // Colour parts above 255 are capped, so 300 becomes 255.
    EXPECT_EQ(effect->GetInnerSprite()->getColor(), (engine::Color3B{10, 20, 255}));
    // Held by the test so that the ended effect can be inspected whatever the manager does with
    // it.
    effect->retain();
    mgr().EndSimpleEff(1);

    EXPECT_EQ(effect->getParent(), nullptr);
    EXPECT_FALSE(effect->IsStarted());
    EXPECT_EQ(effect->GetEffectID(), -1);
    EXPECT_STREQ(effect->GetPlistName(), "");
    EXPECT_EQ(effect->GetDir(), 2);
    EXPECT_FALSE(effect->IsMirror());
    EXPECT_FLOAT_EQ(effect->getRotation(), 0);
    EXPECT_FLOAT_EQ(effect->getScaleX(), 1);
    EXPECT_EQ(effect->GetInnerSprite()->getColor(), engine::Color3B::WHITE);
    EXPECT_EQ(effect->GetInnerSprite()->getBlendFunc(), engine::BlendFunc::ALPHA_PREMULTIPLIED);
    // The reset has to leave no texture and no running action on the inner sprite, since the
    // object goes to the pool and is handed out again for other art.
    EXPECT_EQ(effect->GetInnerSprite()->getTexture(), nullptr);
    EXPECT_EQ(effect->GetInnerSprite()->getNumberOfRunningActions(), 0u);
    int x = -1, y = -1;
    effect->GetSpot(x, y);
    // The registration point of SetEffInfo is gone, and the effect is back at (240, 325).
    EXPECT_EQ(x, 240);
    EXPECT_EQ(y, 325);
    EXPECT_TRUE(mgr().IsPooled(effect));
    effect->release();
}

TEST_F(CSimpleEffectTest, BlendModes)
{
    CSimpleEffect* effect = startEffect();
    const engine::Sprite* inner = effect->GetInnerSprite();
    // Mode 1 adds the source to what is behind it, mode 2 weakens the background by the source
    // colour, and mode 0 brings back the premultiplied default.
    effect->SetBlendMode(1);
    EXPECT_EQ(inner->getBlendFunc(), (engine::BlendFunc{GL_SRC_ALPHA, GL_ONE}));
    effect->SetBlendMode(2);
    EXPECT_EQ(inner->getBlendFunc(), (engine::BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR}));
    effect->SetBlendMode(0);
    EXPECT_EQ(inner->getBlendFunc(), engine::BlendFunc::ALPHA_PREMULTIPLIED);
}

TEST_F(CSimpleEffectTest, BoundingBoxAndSheetSize)
{
    installSheets({numberedSheet(12, 2, 3)});
    CSimpleEffect* effect = startEffect();
    int width = -1, height = -1;
    // No sheet is loaded before the first update, so the call returns false and writes zeros over
    // the -1 values.
    EXPECT_FALSE(effect->GetResSize(width, height));
    EXPECT_EQ(width, 0);
    step();
    const engine::Rect box = effect->GetRect();
    // The frame is 16 by 16 with its registration point in the middle, so the box runs from -8 to
    // 8 around the origin.
    EXPECT_EQ(box.origin, engine::Vec2(-8, -8));
    EXPECT_EQ(box.size, engine::Size(16, 16));
    EXPECT_TRUE(effect->GetResSize(width, height));
    // The size is that of the whole sheet, three frames of 16 side by side, not of one frame.
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 16);
}

TEST_F(CSimpleEffectTest, SelectionBoxIsADrawNodeChildShownOnRequest)
{
    CSimpleEffect* effect = startEffect();
    // Counted first because the effect already has children of its own, such as the inner sprite.
    const size_t children = effect->getChildrenCount();
    effect->ShowSelBox(true, engine::Rect(-8, -8, 16, 16));
    ASSERT_EQ(effect->getChildrenCount(), children + 1);
    const engine::Node* box = effect->getChildren().back();
    EXPECT_TRUE(box->isVisible());
    // Hiding keeps the box as a child for the next request, so the number of children does not
    // change.
    effect->ShowSelBox(false, engine::Rect());
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(effect->getChildrenCount(), children + 1);

    // A pooled object handed to the next caller shows no box of the last one.
    effect->ShowSelBox(true, engine::Rect());
    mgr().ClearAllSimpelEff();
    // The test does not hold the box itself, so this read relies on the pooled effect keeping it
    // as a child.
    EXPECT_FALSE(box->isVisible());
}

} // namespace

/*
 * Checks how a single character chooses, plays and leaves its actions, and how its effects behave:
 * slides, jumps, hits, flashes, colour shifts, after-images and the transparency the map imposes.
 * The fixture puts one character into a scene, and step() advances first the character and then
 * the director. Tests that need only the director's actions, such as the jump arc, call frames()
 * instead. Some set fields such as action or warFlag directly to reach a state without playing up
 * to it.
 */
#include "CharaArtFixture.h"
#include "CharaFixture.h"

#include "FrameWork/chara/CChara.h"
#include "engine/actions/ActionMove.h"
#include "tools/chargen/CharaArt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// The base SetUp comes first because the character is added to its scene. TearDown goes the other
// way: it takes the character out, gives up the reference gained from new, and only then lets the
// base class clean up.
class CCharaTest : public CharaArtFixture {
protected:
    void SetUp() override
    {
        CharaArtFixture::SetUp();
        chara = new CChara();
        // With position type 1 the node takes the character's coordinates directly, without the
        // camera, so pixel checks can use them as they are.
        chara->SetPosType(1);
        chara->SetUpdateGridState(false);
        // Where chargen's figures stand in their frames.
        chara->SetSpot(chargen::kSpotX, chargen::kSpotY);
        scene()->addChild(chara);
    }
    void TearDown() override
    {
        chara->removeFromParentAndCleanup(true);
        chara->release();
        CharaArtFixture::TearDown();
    }
    // The character's frame step as the manager runs it, with the director's frame after it.
    void step(int n, float dt = 1.0f / 30)
    {
        // Update and the director get the same dt, so movement and the node's actions stay in
        // step. At the default dt, 30 steps make one second.
        for (int i = 0; i < n; ++i) {
            chara->Update(dt);
            frames(1, dt);
        }
    }

    CChara* chara = nullptr;
};

// The mapping works in both directions over the pairs 0/1, 3/4 and 7/8: the war flag turns 3 into
// 4, and without it 4 becomes 3. Other actions, such as 5 or 301, pass through unchanged.
TEST_F(CCharaTest, WarMappingTurnsStandRunAndJumpIntoTheirWarVariants)
{
    struct Case {
        int action, war, peace;
    };
    for (const Case c : {Case{0, 1, 0}, Case{1, 1, 0}, Case{3, 4, 3}, Case{4, 4, 3}, Case{7, 8, 7}, Case{8, 8, 7},
                         Case{5, 5, 5}, Case{9, 9, 9}, Case{301, 301, 301}}) {
        chara->warFlag = true;
        EXPECT_EQ(chara->GetWarFlagAction(c.action), c.war) << c.action;
        chara->warFlag = false;
        EXPECT_EQ(chara->GetWarFlagAction(c.action), c.peace) << c.action;
    }
}

// A nonzero result means the request is ignored. Force overrides the rule that hits interrupt only
// standing, but it does not wake the dead: current 11 with a forced 0 is still refused.
TEST_F(CCharaTest, DuplicateRule)
{
    struct Case {
        int current;
        bool revived;
        int request;
        bool force;
        bool ignored;
    };
    const Case cases[] = {
        {4, false, 4, false, true},   // the running action is not restarted
        {1, false, 1, false, false},  // standing always restarts
        {0, false, 0, false, false},
        {4, false, 10, false, true},  // a hit interrupts only standing
        {4, false, 16, false, true},
        {1, false, 10, false, false},
        {5, false, 10, true, false},  // unless forced
        {5, false, 5, true, false},
        {11, false, 0, false, true},  // the dead stay dead
        {11, false, 0, true, true},
        {11, true, 11, false, true},
        {11, true, 0, false, false},  // until revived
        {11, true, 10, false, true},  // and a revived one is not hit out of death
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "current " << c.current << " request " << c.request);
        // The fields are set directly so that every row starts from its own state, whatever the
        // row before it left behind.
        chara->action = c.current;
        chara->revived = c.revived;
        EXPECT_EQ(chara->SetAction_IsDuplicateAction(c.request, c.force) != 0, c.ignored);
    }
}

TEST_F(CCharaTest, LoopChoicesAndHeldPoses)
{
    struct Case {
        int action;
        bool loops, keeps;
    };
    for (const Case c : {Case{0, true, false}, Case{1, true, false}, Case{3, true, false}, Case{4, true, false},
                         Case{9, false, true}, Case{11, false, true}, Case{5, false, false}, Case{10, false, false}}) {
        // keepAction is preset to the opposite of the expected value, so the check passes only if
        // GetLoopFlagAction itself writes it. Looping actions skip that check.
        chara->keepAction = !c.keeps;
        const bool loops = chara->GetLoopFlagAction(c.action);
        EXPECT_EQ(loops, c.loops) << c.action;
        if (!c.loops) {
            EXPECT_EQ(chara->keepAction, c.keeps) << c.action;
        }
    }
}

TEST_F(CCharaTest, HitOnAStandingCharacterPlaysOnceAndReturnsToStand)
{
    installCharacterArt({"wstand", "hit", "wrun"});
    chara->SetAction(0, false);
    // The request for 0 comes out as 1 because the character starts with its war flag on.
    EXPECT_EQ(chara->GetAction(), 1);
    step(2);
    chara->SetAction(4, false);
    EXPECT_NE(chara->SetAction(10, false), 0) << "ignored while running";
    EXPECT_EQ(chara->GetAction(), 4);

    chara->SetAction(0, false);
    step(1);
    EXPECT_EQ(chara->SetAction(10, false), 0);
    // A request for hit 10 may be played as 10 or as 16, so both are accepted.
    EXPECT_TRUE(chara->GetAction() == 10 || chara->GetAction() == 16);
    // The hit has three frames at the default 10 per second; hit2 has no drawings and shows hit.
    step(12);
    EXPECT_EQ(chara->GetAction(), 1);
}

TEST_F(CCharaTest, OneShotWhileMovingReturnsToRun)
{
    installCharacterArt({"wstand", "attack", "wrun"});
    chara->SetPos(10, 10, true);
    // The target is 990 pixels away, so the run is still under way when the attack ends within the
    // 20 steps, two thirds of a second. That is why the character goes back to running and not to
    // standing.
    chara->RunToPos(1000, 10);
    EXPECT_EQ(chara->GetAction(), 4);
    chara->SetActionSpecial(5, false, false, false, false);
    step(20);
    EXPECT_EQ(chara->GetAction(), 4);
}

// refreshRoleLive lifts the block for a single request. The stand that follows uses it up, so
// after the second death a stand is refused again.
TEST_F(CCharaTest, DeadCharacterIgnoresRequestsUntilRevivedOnce)
{
    chara->SetAction(11, false);
    EXPECT_EQ(chara->GetAction(), 11);
    EXPECT_TRUE(chara->keepAction);
    EXPECT_NE(chara->SetAction(0, false), 0);
    EXPECT_EQ(chara->GetAction(), 11);
    chara->refreshRoleLive();
    EXPECT_EQ(chara->SetAction(0, false), 0);
    EXPECT_EQ(chara->GetAction(), 1);
    chara->SetAction(11, false);
    EXPECT_NE(chara->SetAction(0, false), 0) << "the revival was used up";
}

TEST_F(CCharaTest, RepeatedRunDoesNotRestartButStandDoes)
{
    installCharacterArt({"wstand", "wrun"});
    chara->SetAction(4, false);
    // The steps let the pending load finish and clear the dirty mark. It must then stay clear
    // after the refused run, whereas an accepted stand sets it again.
    step(3);
    EXPECT_NE(chara->SetAction(4, false), 0);
    EXPECT_FALSE(chara->isResDirty());
    EXPECT_EQ(chara->SetAction(1, false), 0);
    EXPECT_EQ(chara->SetAction(1, false), 0);
    EXPECT_TRUE(chara->isResDirty());
}

TEST_F(CCharaTest, TimedSlideSpeed)
{
    struct Case {
        int distance, usPerPixel;
    };
    // The slide ends on a tile centre. 288 pixels in 480 ms is 600 per second; 32 pixels would be
    // 66, raised to 100.
    charatest::loadGrid(charatest::openMap());
    chara->SetPosType(0);
    const int start = charatest::centre(3);
    // The third argument of MoveToAction, when negative, is a duration in milliseconds. Both
    // distances are multiples of the 32-pixel tile, nine tiles and one, so start + distance is a
    // tile centre again.
    for (const Case c : {Case{288, 1000000 / 600}, Case{32, 1000000 / 100}}) {
        chara->SetPos(start, start, true);
        chara->MoveToAction(start + c.distance, start, -480, false);
        EXPECT_TRUE(chara->actionMoving);
        EXPECT_EQ(chara->targetX, start + c.distance);
        EXPECT_EQ(chara->usPerPixelX, c.usPerPixel) << c.distance;
        // Stop ends the movement and StopActionMoving ends the slide state, so the second case
        // starts from rest.
        chara->Stop();
        chara->StopActionMoving();
    }
}

TEST_F(CCharaTest, JumpArcLastsAtLeast04SecondsAndRisesAThirdOfTheDistance)
{
    chara->SetPos(100, 100, true);
    // 150 pixels at 750 per second is a 0.2 s segment.
    chara->JumpToPos(250, 100, 750, false);
    EXPECT_TRUE(chara->jumping);
    EXPECT_EQ(chara->moveTimeMs, 200);
    // Six frames make 0.2 s, half of the 0.4 s arc, where the height is 150 / 3 = 50. Seven more
    // bring the time to 0.43 s, past the landing.
    frames(6, 1.0f / 30);
    EXPECT_NEAR(chara->GetBodyLayer()->getPositionY(), 50, 1) << "the top of the arc at half of 0.4 s";
    chara->JumpToPos(0, 0, 750, false);
    EXPECT_EQ(chara->GetWorldPosX(), 100) << "no new jump while jumping";
    frames(7, 1.0f / 30);
    EXPECT_NEAR(chara->GetBodyLayer()->getPositionY(), 0, 0.01);
    EXPECT_FALSE(chara->jumping);
}

// The hop moves only the body layer. It reaches 30 pixels after three frames, 0.1 s, and is down
// again by the seventh, about 0.23 s. The character is made to stand first because an unforced hit
// interrupts only standing.
TEST_F(CCharaTest, HitWithHopRisesAndComesBack)
{
    chara->SetAction(0, false);
    chara->ToBeHit(true);
    frames(3, 1.0f / 30);
    EXPECT_NEAR(chara->GetBodyLayer()->getPositionY(), 30, 0.5);
    frames(4, 1.0f / 30);
    EXPECT_NEAR(chara->GetBodyLayer()->getPositionY(), 0, 0.01);
}

TEST_F(CCharaTest, FlashTintsThePartsUntilItRunsOut)
{
    chara->ToBeShake(100, true);
    EXPECT_TRUE(chara->IsBeShake());
    for (int p = 0; p < CRenderObj::kPartCount; ++p)
        EXPECT_TRUE(chara->partSprite(p)->hasAdditiveColor()) << p;
    EXPECT_FLOAT_EQ(chara->partSprite(PART_BODY)->getAdditiveColor().x, 110 / 255.0f);
    chara->ToBeHit(false);
    EXPECT_EQ(chara->GetAction(), 1) << "no hit while flashing";
    // Two steps of 0.04 s make 80 ms, less than the flash's 100 ms; the third makes 120 ms and
    // ends it, which also takes the tint off the parts.
    step(2, 0.04f);
    EXPECT_TRUE(chara->IsBeShake());
    step(1, 0.04f);
    EXPECT_FALSE(chara->IsBeShake());
    EXPECT_FALSE(chara->partSprite(PART_BODY)->hasAdditiveColor());
}

// Unlike the flash, which tints every part, the hue shift leaves the weapon in its own colours.
TEST_F(CCharaTest, HueShiftSkipsTheWeapon)
{
    chara->SetHSLColor(90, 0.2f, 0);
    EXPECT_TRUE(chara->partSprite(PART_BODY)->hasHSL());
    EXPECT_TRUE(chara->partSprite(PART_WING)->hasHSL());
    EXPECT_FALSE(chara->partSprite(PART_WEAPON)->hasHSL());
    chara->ResetHSLColor();
    EXPECT_FALSE(chara->partSprite(PART_BODY)->hasHSL());
}

TEST_F(CCharaTest, FlashIsDrawnRedderOnTheBody)
{
    installCharacterArt({"wstand"});
    chara->SetPos(100, 20, true);
    // Weapon and hair are removed so that they cannot cover the torso pixel that is read.
    chara->RemovePart(PART_WEAPON);
    chara->RemovePart(PART_HAIR);
    step(1);
    // The torso's middle, 34 pixels above the feet.
    const engine::Color4B plain = pixelAtDesign(100, 20 + 34);
    chara->ToBeShake(1000, true);
    step(1);
    const engine::Color4B flashed = pixelAtDesign(100, 20 + 34);
    EXPECT_GT(flashed.r, plain.r + 60);
    EXPECT_GE(flashed.b, plain.b);
}

TEST_F(CCharaTest, AfterImageTrailFollowsWithFadingGhosts)
{
    installCharacterArt({"wstand", "wrun"});
    chara->SetPos(0, 0, true);
    chara->SetMoveSpeed(300);
    EXPECT_FALSE(chara->GetAfterImageState());
    chara->SetAfterImageState(true);
    EXPECT_TRUE(chara->GetAfterImageState());
    chara->RunToPos(1000, 0);
    // Fifteen steps of 0.05 s give 0.75 s, time enough to fill every ghost at one snapshot per
    // tenth of a second. At speed 300 the character has covered about 225 of its 1000 pixels and
    // is still running.
    step(15, 0.05f);
    CAfterImage* trail = chara->afterImage.get();
    // Slot 0 holds the oldest and faintest ghost at 0.08, and alpha grows by 0.08 per slot towards
    // the newest. A frame rate of 0 freezes each ghost in its captured pose.
    for (int i = 0; i < CAfterImage::kGhostCount; ++i) {
        EXPECT_TRUE(trail->isValid(i)) << i;
        EXPECT_EQ(trail->ghost(i)->getParent(), scene());
        EXPECT_NEAR(trail->ghost(i)->GetAlpha(), (i + 1) * 0.08f, 1e-6) << i;
        EXPECT_EQ(trail->ghost(i)->GetFPS(), 0);
    }
    // Older ghosts lag further behind.
    EXPECT_LT(trail->ghost(0)->GetWorldPosX(), trail->ghost(4)->GetWorldPosX());
    EXPECT_LE(trail->ghost(4)->GetWorldPosX(), chara->GetWorldPosX());

    // Switching the effect off takes the ghosts out of the scene but keeps the trail object, which
    // the next lines still read through the raw pointer.
    chara->SetAfterImageState(false);
    EXPECT_FALSE(chara->GetAfterImageState());
    EXPECT_EQ(trail->ghost(0)->getParent(), nullptr);
}

TEST_F(CCharaTest, AfterImageWithASubLimitSnapsWhenTheOwnerRunsAhead)
{
    chara->SetPos(0, 0, true);
    // The trail is switched on while the character has no parent, so its ghosts have no scene to
    // join yet. The fixture's own reference keeps the character alive in between.
    chara->removeFromParentAndCleanup(false);
    chara->SetAfterImageState(true);
    chara->SetAfterImageSubLength(20);
    scene()->addChild(chara);
    step(1, 0.1f);
    EXPECT_TRUE(chara->afterImage->isValid(4)) << "the first snapshot after a tenth of a second";
    // The newest snapshot takes slot 4 and pushes the earlier one down to slot 3. Here the jump of
    // 30 pixels triggers it after only 0.01 s, because it exceeds the limit of 20.
    chara->SetPos(30, 0, false);
    step(1, 0.01f);
    EXPECT_TRUE(chara->afterImage->isValid(3)) << "moved 30 > 20 before the interval";
    EXPECT_EQ(chara->afterImage->ghost(4)->GetWorldPosX(), 30);
    EXPECT_EQ(chara->afterImage->ghost(0)->getParent(), scene()) << "placed once the owner was";
}

} // namespace

namespace {

TEST_F(CCharaTest, TransparencyAndMaskAreasOfTheMap)
{
    // Tile 2 of row 0 is a transparency area, tile 4 a mask area.
    std::vector<int> values(40 * 30, CAstarNode::kWalk);
    values[2] = CAstarNode::kAlpha;
    values[4] = CAstarNode::kMaskFirst;
    CGameMap::instance()->initAstarData(values.data(), 40, 30);
    chara->SetPosType(0);
    struct Case {
        int resType, tile;
        float alpha;
        bool mask;
    };
    // Players turn half transparent on both kinds of area, bosses only on the mask area, and only
    // that area sets the mask. One character runs through all rows, so tile 6 also shows that
    // leaving an area restores full alpha.
    const Case cases[] = {
        {RES_PLAYER, 2, 0.5f, false}, {RES_PLAYER, 4, 0.5f, true}, {RES_PLAYER, 6, 1.0f, false},
        {RES_BOSS, 2, 1.0f, false},   {RES_BOSS, 4, 0.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "resType " << c.resType << " tile " << c.tile);
        chara->resType = c.resType;
        chara->SetPos(charatest::centre(c.tile), charatest::centre(0), true);
        chara->Update(1.0f / 30);
        EXPECT_FLOAT_EQ(chara->GetAlpha(), c.alpha);
        EXPECT_EQ(chara->isMask(), c.mask);
    }
}

} // namespace

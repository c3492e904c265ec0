/*
 * Checks how a render object turns its resource, parts, action and direction into sprite sheets
 * and playback. Setters record the wanted look, and Update then picks a sheet for each part and
 * starts its animation, so most tests set something, call Update and look at the sheet names or at
 * the action running under kPlaybackTag. The first fixture has no art and covers the rules that
 * can be read from the object's state alone. The other two add generated sheets: one with a ready
 * object in the scene, the other letting each test choose which sheets exist, so that a wrong
 * choice of sheet ends in an empty name.
 */
#include "CharaArtFixture.h"

#include "FrameWork/chara/CCharaResInfoMgr.h"
#include "FrameWork/chara/CRenderObj.h"
#include "engine/actions/ActionGroups.h"
#include "engine/actions/Animate.h"
#include "engine/actions/Speed.h"
#include "engine/base/Log.h"
#include "tools/chargen/CharaArt.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Sprites need a drawing context; the shadow's picture is not needed here.
class CRenderObjTest : public testsupport::GLTest {
protected:
    void TearDown() override
    {
        // The resource data is a singleton, so the rates and spots one test stores would still be
        // there for the next if it were not destroyed here.
        CCharaResInfoMgr::destroyInstance();
        GLTest::TearDown();
    }
};

// A render object owned by the test (one reference), optionally standing in the scene.
struct Obj {
    Obj() : obj(new CRenderObj()) {}
    ~Obj()
    {
        // Leaving the scene comes first, while the test's own reference still keeps the object
        // alive; after release() the pointer may no longer be used.
        obj->removeFromParentAndCleanup(true);
        obj->release();
    }
    CRenderObj* operator->() const { return obj; }
    CRenderObj* obj;
};

TEST_F(CRenderObjTest, PartDefaultsAndTheBodyFillingEmptyParts)
{
    // An id of -1 means the part is empty. Setting the body fills only parts that are empty, so
    // with the default ids in place body 7 leaves weapon and hair at 5.
    Obj r;
    EXPECT_EQ(r->GetPartID(PART_BODY), 5);
    EXPECT_EQ(r->GetPartID(PART_WING), -1);
    r->SetPart(PART_BODY, 7);
    EXPECT_EQ(r->GetPartID(PART_WEAPON), 5) << "the weapon's default is not empty";
    EXPECT_EQ(r->GetPartID(PART_HAIR), 5);

    // A new code empties every part, the defaults included. That is why body 7 now spreads to
    // weapon and hair, while the wing stays empty and has to be set by itself.
    r->SetResCode(RES_MONSTER, 1200);
    for (int p = 0; p < CRenderObj::kPartCount; ++p)
        EXPECT_EQ(r->GetPartID(p), -1) << p;
    EXPECT_EQ(r->GetResType(), RES_MONSTER);
    r->SetPart(PART_BODY, 7);
    EXPECT_EQ(r->GetPartID(PART_WEAPON), 7);
    EXPECT_EQ(r->GetPartID(PART_HAIR), 7);
    EXPECT_EQ(r->GetPartID(PART_WING), -1);

    // The type changes only together with a new code.
    r->SetResCode(RES_NPC, 1200);
    EXPECT_EQ(r->GetResType(), RES_MONSTER);
    r->RemovePart(PART_HAIR);
    EXPECT_EQ(r->GetPartID(PART_HAIR), -1);
    EXPECT_EQ(r->GetPartID(9), -1);
}

TEST_F(CRenderObjTest, DrawnDirectionsAndMirroring)
{
    // `dir` is the way the character faces and `renderDir` the direction whose pictures are used,
    // mirrored if `flip` is set. Directions lie as on a number pad, 4 being left and 6 right: a
    // player in war facing 4 is drawn with the pictures for 6, flipped, so left-facing pictures
    // are not needed.
    struct Case {
        int resType;
        bool war;
        int dir, renderDir;
        bool flip;
    };
    const Case cases[] = {
        {RES_PLAYER, true, 4, 6, true},   {RES_PLAYER, true, 6, 6, false}, {RES_PLAYER, true, 1, 3, true},
        {RES_PLAYER, true, 7, 9, true},   {RES_PLAYER, true, 8, 8, false}, {RES_PLAYER, false, 4, 3, true},
        {RES_PLAYER, false, 6, 3, false}, {RES_NPC, true, 2, 3, false},    {RES_NPC, true, 8, 3, true},
        {RES_MONSTER, true, 4, 9, true},  {RES_MONSTER, true, 2, 3, true}, {RES_MONSTER, true, 6, 3, false},
        {RES_BOSS, true, 7, 2, false},    {RES_BOSS, true, 4, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "resType " << c.resType << " war " << c.war << " dir " << c.dir);
        Obj r;
        // Type and war flag have to be in place before SetDirForce, which works out the drawn
        // direction and the mirroring from them.
        r->resType = c.resType;
        r->warFlag = c.war;
        r->SetDirForce(c.dir);
        EXPECT_EQ(r->GetDir(), c.dir);
        EXPECT_EQ(r->GetRenderDir(), c.renderDir);
        EXPECT_EQ(r->isFlipped(), c.flip);
    }
}

TEST_F(CRenderObjTest, UndrawnResourceTypesKeepTheirDrawnDirection)
{
    // The first call, still as a player, gives drawn direction 3. Type 7 has no rule for
    // directions, so the second call moves the facing to 4 and leaves the drawn direction as it
    // was.
    Obj r;
    r->SetDirForce(3);
    r->resType = 7;
    r->SetDirForce(4);
    EXPECT_EQ(r->GetRenderDir(), 3);
    EXPECT_EQ(r->GetDir(), 4);
}

TEST_F(CRenderObjTest, ActionNamesAndFallbacks)
{
    // `used` is the code that GetActionStr returns, the one whose name it wrote. 501 and 601 come
    // down to the basic actions 5 and 6 even without fallback. 602 keeps its own name until the
    // fallback is asked for, and then becomes attack (5), not skill (6).
    struct Case {
        int code;
        bool fallback;
        const char* name;
        int used;
    };
    const Case cases[] = {
        {602, false, "skill2", 602}, {602, true, "attack", 5}, {601, false, "skill", 6}, {501, false, "attack", 5},
        {503, true, "attack", 5},    {0, false, "stand", 0},   {16, false, "hit2", 16},  {4, false, "wrun", 4},
        {2, true, "stand", 0},       {4, true, "wstand", 1},   {11, true, "wstand", 1},  {16, true, "hit", 10},
        {7, true, "stand", 0},       {13, true, "stand", 0},   {8, true, "wstand", 1},
    };
    for (const Case& c : cases) {
        char name[CRenderObj::kActionNameSize];
        EXPECT_EQ(CRenderObj::GetActionStr(name, sizeof name, c.code, c.fallback), c.used) << c.code;
        EXPECT_STREQ(name, c.name) << c.code << (c.fallback ? " with fallback" : "");
    }
}

TEST_F(CRenderObjTest, ScaleAndGlobalScale)
{
    Obj r;
    // A second scale of 0 means the same as the first, so both axes become 1.2. The global scale
    // is a separate factor that outlasts later SetScale calls: 1.2 * 0.5 = 0.6 on the layer, then
    // 3 * 0.5 = 1.5 on the y axis.
    r->SetScale(1.2f, 0);
    double sx = 0, sy = 0;
    r->GetScale(sx, sy);
    EXPECT_FLOAT_EQ(float(sx), 1.2f);
    EXPECT_FLOAT_EQ(float(sy), 1.2f);
    r->SetGlobalScale(0.5f);
    EXPECT_FLOAT_EQ(r->GetBodyLayer()->getScaleX(), 0.6f);
    EXPECT_FLOAT_EQ(r->GetBodyLayer()->getScaleY(), 0.6f);
    r->SetScale(2, 3);
    EXPECT_FLOAT_EQ(r->GetBodyLayer()->getScaleY(), 1.5f);
    EXPECT_FLOAT_EQ(r->GetGlobalScale(), 0.5f);
}

TEST_F(CRenderObjTest, FrameCountFollowsTheRateAndThePlayTime)
{
    Obj r;
    r->SetFPS(10);
    // No sheets are installed in this fixture; with the flag cleared, Update has no look to
    // rebuild and only moves the time on. The count is rounded down: 10 frames a second for 0.25 s
    // gives 2.5, reported as 2.
    r->resDirty = false;
    r->Update(0.25f);
    EXPECT_EQ(r->GetFrames(), 2);
    r->SetFPS(0);
    r->SetFrames(7);
    EXPECT_EQ(r->GetFrames(), 7) << "a frozen animation reports its start frame";
}

TEST_F(CRenderObjTest, FrameRateOfAnActionComesFromTheResourceData)
{
    // A rate stored for one resource and action wins over the rate stored for the action alone.
    // The default player therefore gets 14 for action 5, and monster 1200 gets 20.
    CCharaResInfoMgr* info = CCharaResInfoMgr::getInstance();
    info->SetActionFPS(5, 14);
    info->SetSpecialFPS(RES_MONSTER, 1200, 5, 20);
    info->SetResSpot(RES_MONSTER, 1200, {60, 100});
    Obj r;
    r->SetActionNoLogic(5, false);
    EXPECT_EQ(r->GetFPS(), 14);
    r->SetResCode(RES_MONSTER, 1200);
    // SetActionNoLogic looks the rate up, so the action is set again now that the resource is
    // another one.
    r->SetActionNoLogic(5, false);
    EXPECT_EQ(r->GetFPS(), 20);
    int x = 0, y = 0;
    r->GetSpot(x, y);
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 100);
    // Goes back to the fixed default of 10, not to the 20 stored for this resource and action.
    r->ResetFPS();
    EXPECT_EQ(r->GetFPS(), 10);
}

TEST_F(CRenderObjTest, FadeOutRunsTheAlphaDownAndHidesTheShadow)
{
    Obj r;
    r->resDirty = false;
    r->FadeOut(1.0f);
    EXPECT_FALSE(r->shadowSprite()->isVisible());
    r->Update(0.25f);
    EXPECT_FLOAT_EQ(r->GetAlpha(), 0.75f);
    // 0.75 * 255 = 191.25, cut to 191.
    EXPECT_EQ(r->partSprite(PART_BODY)->getOpacity(), 191);
    // Together the two updates last 1.25 s, longer than the fade; the alpha stops at 0 instead of
    // going negative, and the fade ends.
    r->Update(1.0f);
    EXPECT_FLOAT_EQ(r->GetAlpha(), 0);
    EXPECT_FALSE(r->isFading());
}

TEST_F(CRenderObjTest, BoundsOfABodyWithoutPictureAreLeftAlone)
{
    Obj r;
    engine::LogCapture capture;
    // The four values differ from each other and from 0, so that anything written by GetBoundBox
    // would be noticed.
    double a = 1, b = 2, c = 3, d = 4;
    r->GetBoundBox(a, b, c, d);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(d, 4);
    EXPECT_TRUE(capture.contains("GetBoundBox failed--no Texture"));
    EXPECT_FLOAT_EQ(r->GetObjHeight(), CRenderObj::kDefaultHeight);
}

class CRenderObjArt : public CharaArtFixture {
protected:
    void SetUp() override
    {
        CharaArtFixture::SetUp();
        // Only these four actions have sheets. The fallback tests rely on the others having none,
        // so adding an action here can change what they check.
        installCharacterArt({"wstand", "attack", "hit", "wrun"});
        obj = new CRenderObj();
        obj->SetSpot(chargen::kSpotX, chargen::kSpotY);
        scene()->addChild(obj);
    }
    void TearDown() override
    {
        // The object goes before the base fixture is torn down, since its sprites need the drawing
        // context.
        obj->removeFromParentAndCleanup(true);
        obj->release();
        CharaArtFixture::TearDown();
    }
    std::string sheetOf(int part) const { return obj->partPlistName(part); }
    // Playback is a Speed action around either a RepeatForever holding the Animate, for a loop, or
    // the Animate itself, for a one-shot. The result is null when the part plays nothing, which is
    // also the case once a one-shot has ended.
    engine::Animate* animateOf(int part) const
    {
        auto* speed = dynamic_cast<engine::Speed*>(obj->partSprite(part)->getActionByTag(CRenderObj::kPlaybackTag));
        if (!speed)
            return nullptr;
        if (auto* forever = dynamic_cast<engine::RepeatForever*>(speed->getInnerAction()))
            return dynamic_cast<engine::Animate*>(forever->getInnerAction());
        return dynamic_cast<engine::Animate*>(speed->getInnerAction());
    }

    CRenderObj* obj = nullptr;
};

TEST_F(CRenderObjArt, PartsAreNamedFromResourcePartActionAndDrawnDirection)
{
    // Sheet names are built as type, code, part, part id, action and drawn direction. Since the
    // drawn direction is used, facing 4 below leads to the sheet ending in 6, shown mirrored.
    obj->Update(0.01f);
    EXPECT_EQ(sheetOf(PART_BODY), "chara/player_1000_body_5_wstand_2.plist");
    EXPECT_EQ(sheetOf(PART_WEAPON), "chara/player_1000_weapon_5_wstand_2.plist");
    EXPECT_EQ(sheetOf(PART_HAIR), "chara/player_1000_hair_5_wstand_2.plist");
    EXPECT_EQ(sheetOf(PART_WING), "") << "no wing by default";
    EXPECT_FALSE(obj->partSprite(PART_WING)->isVisible());
    EXPECT_EQ(obj->GetTotalFrames(), 4);

    obj->SetDir(4);
    obj->Update(0.01f);
    EXPECT_EQ(sheetOf(PART_BODY), "chara/player_1000_body_5_wstand_6.plist");
    EXPECT_TRUE(obj->partSprite(PART_BODY)->isFlippedX());
}

TEST_F(CRenderObjArt, VariantWithoutDrawingsFallsBackToItsBasicAction)
{
    // The second argument chooses looping and has nothing to do with the fallback. 602 asks for
    // skill2, which has no sheet, and so ends at attack; 501 is named attack from the start and
    // reaches the same sheet without falling back.
    obj->SetActionNoLogic(602, false);
    obj->Update(0.01f);
    EXPECT_EQ(sheetOf(PART_BODY), "chara/player_1000_body_5_attack_2.plist");
    obj->SetActionNoLogic(501, false);
    obj->Update(0.01f);
    EXPECT_EQ(sheetOf(PART_BODY), "chara/player_1000_body_5_attack_2.plist");
    // No drawings and no fallback drawings: the part is hidden, the rest stays.
    obj->SetActionNoLogic(12, true);
    obj->Update(0.01f);
    EXPECT_FALSE(obj->partSprite(PART_BODY)->isVisible());
    EXPECT_EQ(sheetOf(PART_BODY), "");
}

TEST_F(CRenderObjArt, MonsterShowsItsBodyOnly)
{
    obj->SetResCode(RES_MONSTER, 1200);
    obj->SetPart(PART_BODY, 1);
    // Weapon and hair get valid ids on purpose: they must stay hidden because the object is a
    // monster, not because the parts are empty.
    obj->SetPart(PART_WEAPON, 5);
    obj->SetPart(PART_HAIR, 5);
    obj->SetDir(4);
    obj->Update(0.01f);
    EXPECT_TRUE(obj->partSprite(PART_BODY)->isVisible());
    EXPECT_EQ(sheetOf(PART_BODY), "chara/monster_1200_body_1_wstand_9.plist");
    EXPECT_TRUE(obj->isFlipped());
    for (int p : {PART_WEAPON, PART_HAIR, PART_WING}) {
        EXPECT_FALSE(obj->partSprite(p)->isVisible()) << p;
        EXPECT_EQ(sheetOf(p), "") << p;
    }
}

TEST_F(CRenderObjArt, OneShotAndLoopingActions)
{
    // `loops` and `signals` are the expected results. With `explicitChoice` the caller passes
    // `loop` itself; otherwise SetActionBase decides by the action, and `loop` is not used.
    struct Case {
        int action;
        bool explicitChoice, loop;
        bool loops, signals;
    };
    const Case cases[] = {
        {10, false, false, false, false}, // hit plays once by default
        {5, false, false, false, false},  // attack too
        {4, false, false, true, false},   // running loops
        {5, true, true, true, false},     // unless the caller chooses otherwise
        {5, true, false, false, true},    // a one-shot by choice signals its end on the body
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << c.action << " explicit " << c.explicitChoice);
        if (c.explicitChoice)
            obj->SetActionNoLogic(c.action, c.loop);
        else {
            // Starting from a looping stand makes each default case a real change of action, with
            // nothing left over from the case before.
            obj->SetActionNoLogic(1, true);
            obj->SetActionBase(c.action);
        }
        // The rate is set after the action, because choosing an action also sets its rate. At 30
        // the one-shots are over within the frames run below.
        obj->SetFPS(30);
        obj->Update(0.01f);
        frames(12);
        // A finished one-shot is no longer found under the tag, so finding an action there means
        // that it loops.
        EXPECT_EQ(obj->partSprite(PART_BODY)->getActionByTag(CRenderObj::kPlaybackTag) != nullptr, c.loops);
        EXPECT_EQ(obj->isEndSignalled(), c.signals);
        if (c.signals) {
            EXPECT_EQ(obj->GetFrames(), obj->GetTotalFrames() - 1) << "an ended one-shot reports its last frame";
        }
    }
}

TEST_F(CRenderObjArt, FrozenAndBackwardsPlayback)
{
    obj->SetActionNoLogic(4, true);
    obj->SetFPS(0);
    obj->Update(0.01f);
    frames(10);
    // A rate of 0 still creates an Animate; it just does not advance from its start frame.
    ASSERT_NE(animateOf(PART_BODY), nullptr);
    EXPECT_EQ(animateOf(PART_BODY)->getCurrentFrameIndex(), 0);

    obj->SetFrames(3);
    obj->SetFPS(1);
    obj->SetFPS(0);
    // The flag is set by hand so that the next Update rebuilds the playback, which then takes up
    // start frame 3.
    obj->resDirty = true;
    obj->Update(0.01f);
    frames(5);
    EXPECT_EQ(animateOf(PART_BODY)->getCurrentFrameIndex(), 3) << "frozen on the start frame";

    obj->SetActionNoLogic(4, true);
    // A negative rate plays backwards at the same pace. The run sheet has six frames, so playback
    // begins at index 5; after 0.11 s in all, at 0.1 s a frame, it has moved one step down to 4.
    obj->SetFPS(-10);
    obj->Update(0.01f);
    frames(1, 0.01f);
    const int first = animateOf(PART_BODY)->getCurrentFrameIndex();
    EXPECT_EQ(first, 5) << "backwards from the last of six frames";
    frames(1, 0.1f);
    EXPECT_EQ(animateOf(PART_BODY)->getCurrentFrameIndex(), 4);
}

// A change of look keeps the part's looping playback when nothing else holds it, and sets it up
// as a new one: normal speed, forwards, the new sheet's frames at the new rate. One held
// elsewhere is left as it was and a new playback is made.
TEST_F(CRenderObjArt, AChangeOfLookReplaysTheLoopingPlaybackAsANewOne)
{
    // The playback is given a reversed direction and a speed factor of 3 first, so that either of
    // them surviving the replay would show in the checks below.
    obj->SetFPS(-10);
    obj->Update(0.01f);
    engine::Action* first = obj->partSprite(PART_BODY)->getActionByTag(CRenderObj::kPlaybackTag);
    ASSERT_TRUE(animateOf(PART_BODY)->isReversed());
    obj->SetFPSTimes(3);
    // A frame ends, and with it the creation's pending release.
    frames(1, 0.01f);

    obj->SetActionNoLogic(4, true);
    obj->SetFPS(20);
    obj->Update(0.01f);
    auto* replayed = dynamic_cast<engine::Speed*>(obj->partSprite(PART_BODY)->getActionByTag(CRenderObj::kPlaybackTag));
    EXPECT_EQ(replayed, first) << "the same playback, replayed";
    ASSERT_NE(replayed, nullptr);
    EXPECT_FLOAT_EQ(replayed->getSpeed(), 1);
    EXPECT_FALSE(animateOf(PART_BODY)->isReversed());
    EXPECT_FLOAT_EQ(animateOf(PART_BODY)->getAnimation()->getDelayPerUnit(), 1.0f / 20);
    EXPECT_EQ(sheetOf(PART_BODY), "chara/player_1000_body_5_wrun_2.plist");
    EXPECT_EQ(animateOf(PART_BODY)->getCurrentFrameIndex(), 0);

    // This extra reference is what makes the playback count as held elsewhere. It also keeps the
    // old action alive, so a new one cannot get the same address and the pointer comparison below
    // is meaningful.
    engine::RefPtr<engine::Action> held(replayed);
    obj->SetActionNoLogic(1, true);
    obj->Update(0.01f);
    EXPECT_NE(obj->partSprite(PART_BODY)->getActionByTag(CRenderObj::kPlaybackTag), held.get());
    // The old playback was stopped on the sprite, so it has no target any more, but its speed was
    // not touched.
    EXPECT_EQ(held->getTarget(), nullptr);
    EXPECT_FLOAT_EQ(dynamic_cast<engine::Speed*>(held.get())->getSpeed(), 1);
    EXPECT_EQ(sheetOf(PART_BODY), "chara/player_1000_body_5_wstand_2.plist");
}

TEST_F(CRenderObjArt, SpeedFactorAppliesToEveryVisiblePartForAWhile)
{
    // The first Update creates the playbacks; the speed factor needs them to be there. The wing is
    // left out of the loop because it is empty by default and plays nothing.
    obj->Update(0.01f);
    obj->SetFPSTimesLast(2, 0.5f);
    for (int p : {PART_BODY, PART_WEAPON, PART_HAIR}) {
        auto* speed = dynamic_cast<engine::Speed*>(obj->partSprite(p)->getActionByTag(CRenderObj::kPlaybackTag));
        ASSERT_NE(speed, nullptr) << p;
        EXPECT_FLOAT_EQ(speed->getSpeed(), 2);
    }
    // 0.6 s is past the 0.5 s the factor was given for, so the speed returns to 1.
    obj->Update(0.6f);
    auto* body = dynamic_cast<engine::Speed*>(obj->partSprite(PART_BODY)->getActionByTag(CRenderObj::kPlaybackTag));
    EXPECT_FLOAT_EQ(body->getSpeed(), 1);
}

TEST_F(CRenderObjArt, HeightIsMeasuredAfterAChangeThenFrozen)
{
    obj->Update(0.01f);
    obj->SetScale(1, 0);
    const float height = obj->GetObjHeight();
    EXPECT_FLOAT_EQ(height, 128) << "the frame's height";
    EXPECT_FLOAT_EQ(obj->GetObjWidth(), 128);
    // After a change the height is measured for a limited number of calls, and each GetObjHeight
    // uses up one of them. The loop ends only because the getter counts boundChecks down.
    while (obj->boundChecks > 0)
        obj->GetObjHeight();
    // Scaling the sprite directly goes past the object's own setters, so it does not count as a
    // change of look.
    obj->partSprite(PART_BODY)->setScale(2);
    EXPECT_FLOAT_EQ(obj->GetObjHeight(), 128) << "frozen until the look changes";
    // This setter does count: 128 * 0.5 = 64. The scale of 2 put on the sprite above has no part
    // in the result.
    obj->SetGlobalScale(0.5f);
    EXPECT_FLOAT_EQ(obj->GetObjHeight(), 64);
}

TEST_F(CRenderObjArt, PointInsideTheFigureIsInItsBounds)
{
    obj->SetPosType(1);
    obj->SetPos(100, 10, true);
    obj->Update(0.01f);
    // 128 wide around the feet; the height stays at its first value of 100 until the look changes.
    EXPECT_TRUE(obj->IsInBoundByViewPoint({100, 20}));
    // The corner itself is inside: 100 - 64 = 36 to the left and 10 + 100 = 110 at the top. The
    // next three points lie above the top, below the feet at 10 and beyond the right edge at 164.
    EXPECT_TRUE(obj->IsInBoundByViewPoint({36, 110}));
    EXPECT_FALSE(obj->IsInBoundByViewPoint({100, 115}));
    EXPECT_FALSE(obj->IsInBoundByViewPoint({100, 5}));
    EXPECT_FALSE(obj->IsInBoundByViewPoint({170, 20}));
    // The size stays the same, but the call counts as a change and the height is measured anew.
    // The top moves from 110 to 10 + 128 = 138, which takes in 135.
    obj->SetScale(1, 0);
    EXPECT_TRUE(obj->IsInBoundByViewPoint({100, 135})) << "measured again after a change: 128";
    EXPECT_TRUE(obj->IsInBound(10, 10));
    EXPECT_FALSE(obj->IsInBound(-1, 10));
}

TEST_F(CRenderObjArt, CopyTakesTheLookAndStandsOnePixelHigher)
{
    obj->SetPos(50, 40, true);
    obj->SetDir(4);
    obj->SetActionNoLogic(5, true);
    obj->Update(0.01f);
    Obj copy;
    // The copy has its sheets at once, without an Update of its own, and is not left dirty. World
    // y grows downwards, so 39 is one pixel above the original's 40.
    copy->CopyRenderState(obj, false);
    EXPECT_EQ(copy->GetDir(), 4);
    EXPECT_TRUE(copy->isFlipped());
    EXPECT_EQ(copy->GetFPS(), obj->GetFPS());
    EXPECT_EQ(copy->GetWorldPosY(), 39);
    EXPECT_FALSE(copy->isResDirty());
    EXPECT_EQ(copy->partPlistName(PART_BODY), std::string("chara/player_1000_body_5_attack_6.plist"));
}

class CRenderObjParts : public CharaArtFixture {
protected:
    void TearDown() override
    {
        if (obj) {
            obj->removeFromParentAndCleanup(true);
            obj->release();
        }
        CharaArtFixture::TearDown();
    }
    // Call this once per test at most: `obj` holds a single pointer, and TearDown releases only
    // that one. Tests that never call it leave it null, which TearDown allows for.
    CRenderObj* make()
    {
        obj = new CRenderObj();
        scene()->addChild(obj);
        return obj;
    }
    CRenderObj* obj = nullptr;
};

TEST_F(CRenderObjParts, SpecialFlagShowsWeaponTwoStandingAndRunningInWar)
{
    // Weapon 2 has only a standing sheet and weapon 5 only an attack sheet, so choosing the wrong
    // weapon for either action would find no drawing.
    installSheets({{"player", 1000, "body", 5, "wstand", 2}, {"player", 1000, "body", 5, "attack", 2},
                   {"player", 1000, "weapon", 2, "wstand", 2}, {"player", 1000, "weapon", 5, "attack", 2}});
    CRenderObj* r = make();
    r->SetSpecialFlag(true);
    EXPECT_TRUE(r->isResDirty());
    r->Update(0.01f);
    EXPECT_STREQ(r->partPlistName(PART_WEAPON), "chara/player_1000_weapon_2_wstand_2.plist");
    EXPECT_EQ(r->GetPartID(PART_WEAPON), 5) << "the stored id stays";
    r->SetActionNoLogic(5, false);
    r->Update(0.01f);
    EXPECT_STREQ(r->partPlistName(PART_WEAPON), "chara/player_1000_weapon_5_attack_2.plist");
}

TEST_F(CRenderObjParts, BossHoldsItsWeaponStandingWhateverItDoes)
{
    installSheets({{"boss", 3000, "body", 1, "attack", 2}, {"boss", 3000, "weapon", 1, "wstand", 2}});
    CRenderObj* r = make();
    r->SetResCode(RES_BOSS, 3000);
    // The new code has emptied the parts, so body 1 also fills the weapon with 1. That is where
    // the id in the weapon's sheet name below comes from.
    r->SetPart(PART_BODY, 1);
    r->SetActionNoLogic(5, false);
    r->SetAlpha(0.5f);
    r->Update(0.01f);
    EXPECT_STREQ(r->partPlistName(PART_BODY), "chara/boss_3000_body_1_attack_2.plist");
    EXPECT_STREQ(r->partPlistName(PART_WEAPON), "chara/boss_3000_weapon_1_wstand_2.plist");
    // 0.5 * 255 = 127.5, cut to 127.
    EXPECT_EQ(r->partSprite(PART_BODY)->getOpacity(), 127);
    EXPECT_EQ(r->partSprite(PART_WEAPON)->getOpacity(), 255) << "a boss's weapon keeps its opacity";
}

TEST_F(CRenderObjParts, WingOutsideWarHidesTheWeaponAndGoesInFrontFromBehind)
{
    installCharacterArt({"wstand"});
    CRenderObj* r = make();
    r->warFlag = false;
    r->SetPart(PART_WING, 1);
    r->SetDirForce(2);
    r->Update(0.01f);
    EXPECT_STREQ(r->partPlistName(PART_WING), "chara/player_1000_wing_1_wstand_2.plist");
    EXPECT_FALSE(r->partSprite(PART_WEAPON)->isVisible());
    EXPECT_EQ(r->partSprite(PART_WING)->getLocalZOrder(), 0) << "behind the body";
    // Facing away, the wing on the back has to cover the body. SetDir changes the drawing order at
    // once, without waiting for an Update.
    r->SetDir(8);
    EXPECT_EQ(r->partSprite(PART_WING)->getLocalZOrder(), 4);

    // In war no wing is shown, and the weapon is back.
    r->SetWarFlag(true);
    r->Update(0.01f);
    EXPECT_FALSE(r->partSprite(PART_WING)->isVisible());
    EXPECT_TRUE(r->partSprite(PART_WEAPON)->isVisible());
    EXPECT_STREQ(r->partPlistName(PART_WING), "");
}

// The weapon is drawn in the figure's right hand: on the picture's right when facing right, and on
// its left in the mirrored left-facing direction.
TEST_F(CRenderObjArt, MirroredDirectionDrawsTheWeaponOnTheOtherSide)
{
    obj->SetPosType(1);
    obj->SetPos(100, 20, true);
    // With the hair removed, none of its pixels can cover the blade or be taken for it.
    obj->RemovePart(PART_HAIR);
    const engine::Color4B blade{217, 217, 235, 255};
    // Each channel may differ by up to 11, which leaves room for small differences in drawing. The
    // byte channels are widened to int before the subtraction, so a negative difference is handled
    // correctly.
    const auto isBlade = [&](engine::Color4B c) {
        return std::abs(c.r - blade.r) < 12 && std::abs(c.g - blade.g) < 12 && std::abs(c.b - blade.b) < 12;
    };
    struct Case {
        int dir;
        float bladeX, emptyX;
    };
    // The hand is 17 pixels right of the centre, the blade rises from it tilted back.
    for (const Case c : {Case{6, 100 + 14, 100 - 14}, Case{4, 100 - 14, 100 + 14}}) {
        SCOPED_TRACE(c.dir);
        obj->SetDir(c.dir);
        obj->Update(0.01f);
        // The frame has to be drawn after the turn, since the check reads pixels of the finished
        // picture.
        frames(1);
        bool onSide = false, onOther = false;
        // The blade is slanted, so a whole column is searched, from 30 to just under 70 pixels
        // above the feet at y 20. One matching pixel is enough on the blade's side, and a single
        // one fails the other side.
        for (float y = 50; y < 90; y += 1) {
            onSide = onSide || isBlade(pixelAtDesign(c.bladeX, y));
            onOther = onOther || isBlade(pixelAtDesign(c.emptyX, y));
        }
        EXPECT_TRUE(onSide);
        EXPECT_FALSE(onOther);
    }
}

} // namespace

/*
 * Drives the script API of the logic object and the base character with Lua snippets, then checks
 * the results with Lua conditions. Each test builds its objects through the bindings and keeps
 * them in script globals, so a later snippet works on the state an earlier one left. The map, the
 * scene and the clock come from the CharaWorld member.
 */
#include "CharaFixture.h"
#include "FrameWork/FW_FrameWork/ScriptFixture.h"

namespace {

using charatest::centre;

// The script API of the logic object and the base character, driven as a game script would.
class CharaScript : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        // The world member is built before SetUp runs, so its scene is already there to be fetched
        // into the script global.
        run("scene = engine.Director:getInstance():getRunningScene()");
    }

    CharaWorld world;
};

TEST_F(CharaScript, ALogicObjectStandsTurnsAndWalks)
{
    run("o = CLogicObj:new() scene:addChild(o)"
        "o:SetPos(80, 80, true)"
        "o:DirToPoint(80, 20)"
        "o:SetMoveSpeed(330) o:SetMoveSpeedAdd(1)");
    // The point (80, 20) lies straight below (80, 80), which gives direction 8 and a face angle of
    // minus pi / 2. Pixel 80 is in tile 2, as 80 / 32 is 2.5.
    EXPECT_TRUE(holds("o:GetDir() == 8 and o:GetWorldPosX() == 80 and o:GetWorldPosY() == 80"));
    EXPECT_TRUE(holds("o:GetPos().x == 80 and o:GetTilePos().x == 2 and o:GetTilePos().y == 2"));
    EXPECT_TRUE(holds("o:GetMoveSpeed() == 330 and not o:isMoveing() and o:GetPosType() == 0"));
    EXPECT_TRUE(holds("math.abs(o:GetFaceAngle() + math.pi / 2) < 1e-6"));
    run("o:SetTilePos(5, 6) p = o:GetDirPoint(6, 10) f = o:GetFacePoint(10, true)"
        "h = o:GetHitBackPoint(150, 192, 20) ha = o:GetHitBackPointWithAngle(150, 192, 20, 0)");
    // SetTilePos(5, 6) puts the object at (160, 192), which is 5 * 32 and 6 * 32. Direction 6 adds
    // 10 to x, while the kept facing of 8 takes 10 from y.
    EXPECT_TRUE(holds("p.x == 170 and p.y == 192 and f.x == 160 and f.y == 182"));
    // A hit from (150, 192) pushes the object away from it, from x 160 to 180. Angle 0 gives the
    // same x.
    EXPECT_TRUE(holds("h.x == 180 and h.y == 192 and ha.x == 180"));
    run("o:SetDir(4) o:SetPosType(1) o:SetCustomerZorder(9) o:SetShake(0.5, 4, 2) o:SetMoveShouldSend(true)"
        "o:StopActionMoving() o:RegistScriptRoadFunc(-1) o:RegistScriptDestFunc(-1) o:Stop() o:Init()");
    // Init undoes the direction, position type and position set just before, but the custom
    // z-order stays 9.
    EXPECT_TRUE(holds("o:GetDir() == 2 and o:GetPosType() == 0 and o:GetWorldPosX() == 0"));
    EXPECT_TRUE(holds("o:getLocalZOrder() == 9"));
}

TEST_F(CharaScript, ABaseCharacterHasTheLogicObjectsMethodsAndItsOwn)
{
    run("c = CBaseChara:new() scene:addChild(c)"
        "c:SetCharTypeID(2) c:SetIndex('1099511627776') c:SetTilePos(3, 3)"
        "d = CBaseChara:new() d:SetCharTypeID(2) d:SetIndex(1099511627776)");
    // The index is 2 to the power 40, too big for 32 bits, and may be given as a string or a
    // number.
    EXPECT_TRUE(holds("c:GetCharTypeID() == 2 and c:GetIndex() == 1099511627776"));
    EXPECT_TRUE(holds("c:IsEqual(d) and c:IsEqual(2, 1099511627776) and not c:IsEqual(nil) and not c:IsEqual(2, 1)"));
    EXPECT_TRUE(holds("c:IsEqualCharType(2) and not c:IsInBound(0, 0) and c:SetAction(1, false) == 0"));
    run("c:SetGridBound(-1, 0, 1, 2) cf, rf, ct, rt = c:GetGridBound(0, 0, 0, 0)");
    EXPECT_TRUE(holds("cf == -1 and rf == 0 and ct == 1 and rt == 2"));
    run("c:SetRenderLayer(4) c:SetMask(true) c:SetSpecialFlag(true) c:SetWarFlag(false) c:SetGlobalScale(2)"
        "c:SetUpdateGridState(true) c:RunTo(1, 1, true) c:jumpTo(1, 1, 1)");
    EXPECT_TRUE(holds("c:GetRenderLayer() == 4 and c:isMask()"));

    run("started = c:RunAStarToTile(8, 3, false)");
    EXPECT_TRUE(holds("started and c:isMoveing()"));
    // Sixty updates of 1/30 make two seconds, enough to reach tile 8.
    for (int i = 0; i < 60; ++i)
        run("c:Update(1 / 30)");
    EXPECT_TRUE(holds("not c:isMoveing() and c:GetTilePos().x == 8"));
    ASSERT_NE(CCharaGridMgr::Instance()->charasOn(8, 3), nullptr);
    EXPECT_TRUE(holds("c:RunToPos(c:GetWorldPosX(), c:GetWorldPosY()) == false"));
    // Lua's "and" stops at the first false value, so each run must start for the next one to be
    // tried.
    EXPECT_TRUE(holds("c:RunToTile(9, 3) and c:RunStraightToTile(10, 3) and c:RunStraightToPos(100, 100, true)"));
    EXPECT_TRUE(holds("c:RunAStarToPos(400, 100, true)"));
    run("c:ResumeMove() c:Stop() w = c:GetBestWalkPoint({x = 12, y = 3}, 1, false)");
    EXPECT_TRUE(holds("w.x == 12 and w.y == 3 and not c:isMoveing()"));
}

TEST_F(CharaScript, WrongCallsRaiseTheBindingErrors)
{
    run("c = CBaseChara:new()");
    // The dot call passes 5 as the object. The count is right, so it is the type check that fails.
    EXPECT_EQ(errorOf("CLogicObj.SetPos(5, 1, 2, true)"), "#ferror in function 'lua_chara_CLogicObj_SetPos'.");
    EXPECT_NE(errorOf("c:SetPos(1)").find("CLogicObj:SetPos has wrong number of arguments: 1, was expecting 3"),
              std::string::npos);
    EXPECT_NE(errorOf("c:IsEqual(1, 2, 3)").find("CBaseChara:IsEqual has wrong number of arguments: 3"),
              std::string::npos);
    EXPECT_EQ(errorOf("c:GetBestWalkPoint('x', 1, false)"), "invalid arguments in function 'lua_chara_CLogicObj_GetBestWalkPoint'");
}

} // namespace

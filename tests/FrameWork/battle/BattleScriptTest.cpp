/*
 * Drives the battle classes from Lua and checks that the bindings pass arguments, results, nil and
 * ownership correctly. Each test runs script chunks whose globals stay available to later chunks,
 * then evaluates Lua conditions with holds() or looks at the same singletons from C++. The data
 * test first writes its own binary files and points the file search at them, because the managers
 * load by fixed relative paths. Lists are indexed from 0 on the Lua side too, unlike Lua tables.
 */
#include "FrameWork/FW_FrameWork/ScriptFixture.h"

#include "FrameWork/battle/CBevTreeDataMgr.h"
#include "FrameWork/battle/CConditionMgr.h"
#include "FrameWork/battle/TestFileBytes.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "support/TempDir.h"

namespace {

using testdata::FileBytes;

class BattleScript : public ScriptFixture {};

TEST_F(BattleScript, EveryBattleClassIsRegistered)
{
    for (const char* name : {"CStoryData", "DUNGEON_CASE_INFO", "CBevTreeNode", "CStoryMgr", "DUNGEON_EVENT_INFO",
                             "CConditionMgr", "STORY_RESULT_INFO", "CDungeonMgr", "CBevTreeDataMgr", "CDungeonData",
                             "STORY_EVENT_INFO", "DUNGEON_RESULT_INFO"})
        EXPECT_TRUE(holds(std::string("type(") + name + ") == 'table'")) << name;
    EXPECT_TRUE(holds("DUNGEON_RESULT_INFO:new():getResultInfoPara(0) == 0 and STORY_RESULT_INFO:new():resulttype() == 0"));
}

TEST_F(BattleScript, TreesAreEditedWithParameterTables)
{
    // The tree gets two children under the root and one below the first of them, so the ids are a
    // = 1, b = 2 and c = 11.
    run("m = CBevTreeDataMgr:getInstance() root = m:CreateBevTree(4)"
        "a = m:AddChild(root, 2, 3, {7, 8}) b = m:AddChild(root, 5, 6)"
        "c = m:AddChild(a, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8})");
    // A parameter table shorter than eight entries is filled up with zeros.
    EXPECT_TRUE(holds("a:basetype() == 2 and a:exectype() == 3 and a:getParaByOrder(1) == 8 and a:getParaByOrder(2) == 0"));
    EXPECT_TRUE(holds("b:getParaByOrder(0) == 0 and c:getParaByOrder(7) == 8 and root:child_num() == 2"));
    // Asking for the same node twice must give the same Lua object, which rawequal checks without
    // any metamethod.
    EXPECT_TRUE(holds("rawequal(m:GetNodeFormTree(root, 11), c) and root:get_child(2) == nil"));
    run("b:Up()");
    // With b moved to the front, a becomes child 2 and its own child c is renumbered from 11 to
    // 21.
    EXPECT_TRUE(holds("rawequal(root:get_child(0), b) and rawequal(m:GetNodeFormTree(root, 21), c)"));
    run("m:ChangeNode(b, 9, 9, {4}) m:ChangeNode(a, 1, 1)");
    // Leaving the table out clears the parameters a had, 7 and 8, and does not keep them.
    EXPECT_TRUE(holds("b:basetype() == 9 and b:getParaByOrder(0) == 4 and a:getParaByOrder(0) == 0"));
    // The id that C++ returns through a reference arrives in Lua as a second result, and is -1
    // when there is no such tree.
    run("tree, id = m:GetBevTreeByOrder(0, 0) none, noId = m:GetBevTreeByOrder(5, 0)");
    EXPECT_TRUE(holds("rawequal(tree, root) and id == 4 and none == nil and noId == -1"));
    engine::LogCapture log;
    run("m:AddChild(root, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9})");
    // A node has eight parameter slots, so one of the nine values is dropped with a log entry and
    // the call goes on.
    EXPECT_TRUE(log.contains("the other 1 are left out"));
    EXPECT_NE(errorOf("m:AddChild(root, 1, 2, 'params')").find(
                  "invalid arguments in function 'lua_battle_CBevTreeDataMgr_AddChild'"),
              std::string::npos);
    run("m:RemoveChildFromParent(a)");
    // The call with nine values did add a child and the one with a string did not: three children,
    // less the removed a, leave two.
    EXPECT_TRUE(holds("root:child_num() == 2 and m:isBevTreeExsit(4) and m:GetBevTreeNum() == 1"));
}

TEST_F(BattleScript, ANodeAddedToATreeBelongsToTheTree)
{
    run("m = CBevTreeDataMgr:getInstance() root = m:CreateBevTree(1)"
        "kept = CBevTreeNode:new() root:AddToMe(kept) loose = CBevTreeNode:new()");
    // Adding nil, or a parent below its own child, is refused with 0.
    EXPECT_TRUE(holds("root:AddToMe(nil) == 0 and kept:AddToMe(root) == 0"));
    // Without its Lua references, kept survives because the tree owns it. The second pass lets Lua
    // finish objects whose finalizers ran in the first.
    run("kept = nil loose = nil collectgarbage() collectgarbage()");
    ASSERT_EQ(CBevTreeDataMgr::instance()->GetBevTree(1)->child_num(), 1);
    EXPECT_EQ(CBevTreeDataMgr::instance()->GetBevTree(1)->get_child(0)->id(), 1);
    EXPECT_TRUE(holds("root:get_child(0):exectype() == -1"));
    run("m:ReleaseAll()");
}

TEST_F(BattleScript, ToolHooksCallTheRegisteredScripts)
{
    run("calls = {} m = CBevTreeDataMgr:getInstance()"
        "m:ToolAddCharaFunc(1, 2, 3, 4, 5) m:ToolDelAllCharaFunc()"
        "m:RegistToolAddCharaFunc(CLuaFunction:create(function(a, id, b, c, d)"
        "  calls[#calls + 1] = table.concat({a, id, b, c, d}, ',') end))"
        "m:RegistToolAttachAIFunc(CLuaFunction:create(function(a, id, b) calls[#calls + 1] = a .. '/' .. id .. '/' .. b end))"
        "m:RegistToolDelAllCharaFunc(CLuaFunction:create(function(...) calls[#calls + 1] = 'all' .. select('#', ...) end))"
        "m:ToolAddCharaFunc(1, 1099511627776, 3, 4, 5) m:ToolAttachAIFunc(7, 8, 9) m:ToolDelAllCharaFunc()");
    EXPECT_TRUE(holds("#calls == 3 and calls[1] == '1,1099511627776,3,4,5' and calls[2] == '7/8/9' and calls[3] == 'all0'"));
}

TEST_F(BattleScript, ConditionsGateMovingAndActing)
{
    // The hold is given in milliseconds and the update in seconds: 0.3 s leaves 200 ms of the
    // hold, and the second step ends it.
    run("c = CConditionMgr:getInstance() c:mfHoldMoveTime(500) c:Update(0.3) first = c:IsMoveable() c:Update(0.3)");
    EXPECT_TRUE(holds("first == false and c:IsMoveable() and c:IsActable() and not c:IsInSuper()"));
    run("c:mbDeath(true)");
    EXPECT_FALSE(CConditionMgr::instance()->IsActable());
    EXPECT_TRUE(holds("not c:IsMoveable() and not c:IsInHoldAttack()"));
}

TEST_F(BattleScript, DungeonsAndStoriesAreReadThroughTheirManagers)
{
    testsupport::TempDir dir;
    FileBytes dungeon;
    // The record holds id 2, a name, one id and count pair, and then the number of events.
    dungeon.header("DungeonInfo", 3, 1).i32(2).i32(0).str("cave").i32(1).ints({501, 3}).i32(1);
    // Event 10 has one case with kind 4 and first parameter 40, followed by two results of kinds 1
    // and 10.
    dungeon.i32(10).i32(1).i32(1).ints({4, 40, 0, 0, 0, 0, 0}).i32(2).ints({1, 502, 0, 0, 0, 0, 0}).ints({10, 6, 0, 0, 0, 0, 0});
    dir.write("assets/data/dungeon_info.bin", dungeon.text());
    FileBytes story;
    story.header("StoryInfo", 3, 1).i32(9).i32(0).str("intro").i32(1).i32(250).i32(1).ints({7, 10, 20, 30, 40, 50, 60, 70, 80});
    // Position and map id come after the events, so they read correctly only if the event list was
    // consumed to the byte.
    story.ints({100, 200, 3});
    dir.write("assets/data/story_info.bin", story.text());
    engine::FileUtils::getInstance().setSearchPaths({dir.str()});

    run("dm = CDungeonMgr:getInstance() loaded = dm:LoadData() d = dm:GetDungeonData(2) dm:pushTeamDungeonId(2)"
        "id, count = d:GetMonInfoByOrder(0, 0, 0) noId, noCount = d:GetMonInfoByOrder(4, 0, 0)");
    // An index out of range gives two zeros, while an unknown dungeon id gives nil.
    EXPECT_TRUE(holds("loaded and dm:GetDungeonData(3) == nil and id == 501 and count == 3 and noId == 0 and noCount == 0"));
    // The first lookup turns event id 10 into its index 0; the second finds an event by id.
    EXPECT_TRUE(holds("d:eventnum() == 1 and d:GetEventInfoOrder(10) == 0 and d:GetEventInfoByID(11) == nil"));
    run("e = d:GetEventInfoByID(10)");
    EXPECT_TRUE(holds("e:eventid() == 10 and e:caseusetype() == 1 and e:casenum() == 1 and e:resultnum() == 2"));
    EXPECT_TRUE(holds("e:GetCaseInfoByIdx(0):casetype() == 4 and e:GetCaseInfoByIdx(0):getCaseInfoPara(0) == 40"));
    EXPECT_TRUE(holds("e:GetResultInfoByIdx(1):resulttype() == 10 and e:GetResultInfoByIdx(2) == nil and d:GetMaxTargetID() == 6"));
    run("d:GenMonInfo()");
    // The list now holds 502, the first parameter of the result of kind 1, and not the 501 from
    // the dungeon's own pair.
    EXPECT_TRUE(holds("d:GetMonInfoCount() == 1 and d:GetMonIdByOrder(0) == 502 and d:GetMonNumByMonID(502) == 1"));

    run("sm = CStoryMgr:getInstance() sm:LoadData() s = sm:GetStoryData(9)");
    EXPECT_TRUE(holds("s:storyid() == 9 and s:eventnum() == 1 and s:rolex() == 100 and s:roley() == 200 and s:changemapid() == 3"));
    run("ev = s:GetEventInfoByIndex(0) r = ev:GetResultInfoByIndex(0)");
    EXPECT_TRUE(holds("ev:delaytime() == 250 and ev:resultnum() == 1 and r:resulttype() == 7"));
    // A result has eight parameters, so index 7 gives the last one and index 8 gives 0.
    EXPECT_TRUE(holds("r:GetParamByIndex(0) == 10 and r:GetParamByIndex(7) == 80 and r:GetParamByIndex(8) == 0"));
    EXPECT_TRUE(holds("s:GetEventInfoByIndex(1) == nil and ev:GetResultInfoByIndex(-1) == nil"));
}

} // namespace

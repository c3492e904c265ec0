/*
 * Exposes the native battle classes to Lua. lua_register_battle opens one module scope and passes
 * it through the register functions, which add each class as a chain of script names and member
 * pointers. Managers are bound without a constructor and reached through getInstance, while tree
 * nodes and data records can be created by scripts. Once the classes are in place, the AddToMe
 * entry of the tree nodes is replaced by a closure that also moves ownership of the child. The
 * strings are what scripts call, so renaming one breaks scripts.
 */
#include "bindings/lua_battle.h"

#include "FrameWork/battle/CBevTreeDataMgr.h"
#include "FrameWork/battle/CConditionMgr.h"
#include "FrameWork/battle/CDungeonMgr.h"
#include "FrameWork/battle/CSkillMgr.h"
#include "FrameWork/battle/CStoryMgr.h"
#include "bindings/binder/Binder.h"
#include "bindings/binder/Defaults.h"
#include "FrameWork/FW_FrameWork/ArrayDelegate.h"

namespace {

using Params = std::vector<int>;

// A node the scripts made with new belongs to the script collector until AddToMe hands it to a
// parent; from then on the tree owns it. This wraps the bound AddToMe (its upvalue) to pass that on.
int addToMeHandingOverTheChild(lua_State* L)
{
    // Taken before anything is pushed, because the pushes below change the top. For
    // node:AddToMe(child) it is 2: index 1 is the parent, index 2 the child.
    const int args = lua_gettop(L);
    // The bound function goes below copies of the arguments, as lua_call expects. The originals
    // stay in place, so the child can still be read from index 2 afterwards.
    lua_pushvalue(L, lua_upvalueindex(1));
    for (int i = 1; i <= args; ++i)
        lua_pushvalue(L, i);
    // Exactly one value lies on top afterwards, nil if the bound function returned none. A Lua
    // error leaves this function here, with ownership unchanged.
    lua_call(L, args, 1);
    // Ownership moves only if the result reads as a number above zero; lua_tonumber gives 0 for
    // nil and booleans, so a node that was not accepted stays with the collector. The count is
    // tested first because with args 1, index 2 holds the result and not a child.
    if (args >= 2 && lua_isuserdata(L, 2) && lua_tonumber(L, -1) > 0) {
        // releaseownership takes the child off the objects tolua deletes on collection. Without it
        // both the collector and the tree would delete the node.
        lua_getglobal(L, "tolua");
        lua_getfield(L, -1, "releaseownership");
        lua_pushvalue(L, 2);
        lua_call(L, 1, 0);
        // Removes the tolua table, so the AddToMe result is on top again and is what the script
        // receives.
        lua_pop(L, 1);
    }
    return 1;
}

void wrapAddToMe(lua_State* L)
{
    // tolua keeps the method table of a class in the registry under the class name. CBevTreeNode
    // must be registered by now, or this gives nil and the raw access below has no table.
    luaL_getmetatable(L, "CBevTreeNode");
    lua_pushstring(L, "AddToMe");
    // The name is pushed twice: lua_rawget consumes the upper copy and puts the bound function in
    // its place, and the lower one remains as the key for lua_rawset.
    lua_pushstring(L, "AddToMe");
    lua_rawget(L, -3);
    // Takes the bound function off the stack as upvalue 1. The stack is then table, name, closure,
    // so -3 is the table again, as it was for lua_rawget.
    lua_pushcclosure(L, addToMeHandingOverTheChild, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Accepted from the scripts and ignored, whatever they pass.
int ignoredCall(lua_State*) { return 0; }

// The skill table reaches the scripts as an opaque handle: they only pass it back.
int pushSkillDataMgr(lua_State* L)
{
    // A light userdata is only the pointer value. Lua never frees what it points to, so the
    // lifetime of the skill table stays with native code.
    lua_pushlightuserdata(L, CSkillMgr::getInstance()->GetSkillDataMgr());
    return 1;
}

// skill id | force, character type, character index
constexpr std::tuple<int, bool, int, int64_t> kLockRangeDefaults{0, false, 0, 0};
// skill id, characters | strikes, delay after a hit, timeout without a hit, two unused integers
constexpr std::tuple<int, ArrayDelegate*, int, float, float, int, int> kGroupSkillDefaults{0, nullptr, 7, 0.2f, 0.4f,
                                                                                          0, 0};

void registerSkillMgr(binder::Module& battle)
{
    using M = CSkillMgr;
    // StartRoleGroupSkill needs two arguments and takes the rest from its tuple: (5, chars)
    // becomes (5, chars, 7, 0.2, 0.4, 0, 0). GetSkillLockRange(5) likewise becomes (5, false, 0,
    // 0). The leading values in the tuples only hold the places of required arguments, and a
    // changed C++ signature needs its tuple changed too. The names bound to ignoredCall do not
    // reach CSkillMgr and give the script no result.
    battle.cls<M>("CSkillMgr")
        .method("getInstance", &M::getInstance)
        .method("CheckSkillHitTarget", &M::CheckSkillHitTarget)
        .method("Destroy", &M::Destroy)
        .method("GetHitEffectID", &M::GetHitEffectID)
        .method("GetMoveTileX", &M::GetMoveTileX)
        .method("GetMoveTileY", &M::GetMoveTileY)
        .raw("GetSkillDataMgr", pushSkillDataMgr)
        .method("GetSkillDirHitArray", &M::GetSkillDirHitArray)
        .method("GetSkillHitArray", &M::GetSkillHitArray)
        .method("GetSkillHitCount", &M::GetSkillHitCount)
        .method("GetSkillHitStay", &M::GetSkillHitStay)
        .method("GetSkillHitbackDist", &M::GetSkillHitbackDist)
        .method("GetSkillHoldTime", &M::GetSkillHoldTime)
        .method("GetSkillHoldTimeAct", &M::GetSkillHoldTimeAct)
        .method("GetSkillHoldTimeMove", &M::GetSkillHoldTimeMove)
        .method("GetSkillLockRange", binder::withDefaults<&M::GetSkillLockRange, kLockRangeDefaults, 1>())
        .method("GetSkillLockType", &M::GetSkillLockType)
        .method("GetSkillMoveDist", &M::GetSkillMoveDist)
        .method("GetSkillPreviewRange", &M::GetSkillPreviewRange)
        .method("GetSkillPreviewRangeInfo", &M::GetSkillPreviewRangeInfo)
        .method("IsSkillAlreadyDamage", &M::IsSkillAlreadyDamage)
        .method("IsSkillCheckDamage", &M::IsSkillCheckDamage)
        .method("IsSkillEnd", &M::IsSkillEnd)
        .method("IsSkillExsit", &M::IsSkillExsit)
        .method("LoadSkillData", &M::LoadSkillData)
        .method("LoadSkillDataByName", &M::LoadSkillDataByName)
        .method("NotifySkill", &M::NotifySkill)
        .method("NotifySkillHit", &M::NotifySkillHit)
        .method("Pause", &M::Pause)
        .raw("PushSkillBuff", ignoredCall)
        .raw("PushSkillHit", ignoredCall)
        .method("RegistScriptDamageFunc", &M::RegistScriptDamageFunc)
        .method("RegistScriptGroupSkillFunc", &M::RegistScriptGroupSkillFunc)
        .method("RegistScriptSkillExShowFunc", &M::RegistScriptSkillExShowFunc)
        .method("Resume", &M::Resume)
        .method("SetDefaultKill", &M::SetDefaultKill)
        .method("SetPlayerSkillScale", &M::SetPlayerSkillScale)
        .method("ShowRadioState", &M::ShowRadioState)
        .raw("StartPosSkill", ignoredCall)
        .method("StartRoleGroupSkill", binder::withDefaults<&M::StartRoleGroupSkill, kGroupSkillDefaults, 2>())
        .method("StartRolePosSkill", &M::StartRolePosSkill)
        .method("StartRoleSKillAction", &M::StartRoleSKillAction)
        .method("StartRoleSkill", &M::StartRoleSkill)
        .method("StartShowSkill", &M::StartShowSkill)
        .method("StartSkill", &M::StartSkill)
        .method("StopAll", &M::StopAll)
        .method("StopUseSkill", &M::StopUseSkill)
        .method("Update", &M::Update);
}

void registerBevTreeNode(binder::Module& battle)
{
    // The AddToMe entry made here is the plain binding that wrapAddToMe later looks up by this
    // exact name, so both strings must stay equal.
    battle.cls<CBevTreeNode>("CBevTreeNode")
        .ctor<>()
        .method("InitAsRoot", &CBevTreeNode::InitAsRoot)
        .method("AddToMe", &CBevTreeNode::AddToMe)
        .method("RemoveFromMe", &CBevTreeNode::RemoveFromMe)
        .method("ReorderChild", &CBevTreeNode::ReorderChild)
        .method("Up", &CBevTreeNode::Up)
        .method("Down", &CBevTreeNode::Down)
        .method("basetype", &CBevTreeNode::basetype)
        .method("exectype", &CBevTreeNode::exectype)
        .method("getParaByOrder", &CBevTreeNode::getParaByOrder)
        .method("child_num", &CBevTreeNode::child_num)
        .method("get_child", &CBevTreeNode::get_child);
}

void registerBevTreeDataMgr(binder::Module& battle)
{
    using M = CBevTreeDataMgr;
    // AddChild and ChangeNode each have two C++ forms, and the casts pick one per entry because
    // the bare name is ambiguous. At run time the argument count tells them apart: a node and two
    // integers select the first form, a further list of integers the second. An Overload records
    // only an arity, so a new form needs a count of its own.
    battle.cls<M>("CBevTreeDataMgr")
        .method("getInstance", &M::instance)
        .method("LoadBevTreeData", &M::LoadBevTreeData)
        .method("SaveBevTreeData", &M::SaveBevTreeData)
        .method("ReleaseAll", &M::ReleaseAll)
        .method("CreateBevTree", &M::CreateBevTree)
        .method("DeleteBevTree", &M::DeleteBevTree)
        .method("GetBevTree", &M::GetBevTree)
        .method("isBevTreeExsit", &M::isBevTreeExsit)
        .method("GetBevTreeNum", &M::GetBevTreeNum)
        .method("GetBevTreeByOrder", &M::GetBevTreeByOrder)
        .method("AddChild", binder::overloads(static_cast<CBevTreeNode* (M::*)(CBevTreeNode*, int, int)>(&M::AddChild),
                                              static_cast<CBevTreeNode* (M::*)(CBevTreeNode*, int, int, const Params&)>(&M::AddChild)))
        .method("ChangeNode", binder::overloads(static_cast<void (M::*)(CBevTreeNode*, int, int)>(&M::ChangeNode),
                                                static_cast<void (M::*)(CBevTreeNode*, int, int, const Params&)>(&M::ChangeNode)))
        .method("RemoveChildFromParent", &M::RemoveChildFromParent)
        .method("GetNodeFormTree", &M::GetNodeFormTree)
        .method("RegistToolAddCharaFunc", &M::RegistToolAddCharaFunc)
        .method("RegistToolDelAllCharaFunc", &M::RegistToolDelAllCharaFunc)
        .method("RegistToolAttachAIFunc", &M::RegistToolAttachAIFunc)
        .method("ToolAddCharaFunc", &M::ToolAddCharaFunc)
        .method("ToolAttachAIFunc", &M::ToolAttachAIFunc)
        .method("ToolDelAllCharaFunc", &M::ToolDelAllCharaFunc);
}

void registerConditionMgr(binder::Module& battle)
{
    using M = CConditionMgr;
    battle.cls<M>("CConditionMgr")
        .method("getInstance", &M::instance)
        .method("Update", &M::Update)
        .method("mbMoveable", &M::mbMoveable)
        .method("mbDeath", &M::mbDeath)
        .method("mfHoldMoveTime", &M::mfHoldMoveTime)
        .method("mfHoldAttackTime", &M::mfHoldAttackTime)
        .method("IsMoveable", &M::IsMoveable)
        .method("IsActable", &M::IsActable)
        .method("IsInHoldMove", &M::IsInHoldMove)
        .method("IsInHoldAttack", &M::IsInHoldAttack)
        .method("IsInSuper", &M::IsInSuper);
}

void registerDungeonData(binder::Module& battle)
{
    // Unlike the managers, this class gets a constructor, so a script may hold a CDungeonData it
    // made itself, which the script collector then deletes.
    battle.cls<CDungeonData>("CDungeonData")
        .ctor<>()
        .method("eventnum", &CDungeonData::eventnum)
        .method("GetEventInfoByID", &CDungeonData::GetEventInfoByID)
        .method("GetEventInfoOrder", &CDungeonData::GetEventInfoOrder)
        .method("GetMaxTargetID", &CDungeonData::GetMaxTargetID)
        .method("GenMonInfo", &CDungeonData::GenMonInfo)
        .method("GetMonInfoCount", &CDungeonData::GetMonInfoCount)
        .method("GetMonIdByOrder", &CDungeonData::GetMonIdByOrder)
        .method("GetMonNumByOrder", &CDungeonData::GetMonNumByOrder)
        .method("GetMonNumByMonID", &CDungeonData::GetMonNumByMonID)
        .method("GetMonInfoByOrder", &CDungeonData::GetMonInfoByOrder);
}

} // namespace

// Classes register in the module's fixed order: CStoryData, DUNGEON_CASE_INFO, CSkillMgr,
// CBevTreeNode, CStoryMgr, DUNGEON_EVENT_INFO, CConditionMgr, STORY_RESULT_INFO, CDungeonMgr,
// CBevTreeDataMgr, CDungeonData, STORY_EVENT_INFO, DUNGEON_RESULT_INFO.
void lua_register_battle(lua_State* L)
{
    // The destructor of battle closes the module when this function returns, so each step below
    // has to leave the Lua stack as it found it.
    binder::Module battle(L, "battle");
    battle.cls<CStoryData>("CStoryData")
        .ctor<>()
        .method("storyid", &CStoryData::storyid)
        .method("eventnum", &CStoryData::eventnum)
        .method("rolex", &CStoryData::rolex)
        .method("roley", &CStoryData::roley)
        .method("changemapid", &CStoryData::changemapid)
        .method("GetEventInfoByIndex", &CStoryData::GetEventInfoByIndex);
    battle.cls<DUNGEON_CASE_INFO>("DUNGEON_CASE_INFO")
        .ctor<>()
        .method("casetype", &DUNGEON_CASE_INFO::casetype)
        .method("getCaseInfoPara", &DUNGEON_CASE_INFO::getCaseInfoPara);
    registerSkillMgr(battle);
    registerBevTreeNode(battle);
    battle.cls<CStoryMgr>("CStoryMgr")
        .method("getInstance", &CStoryMgr::instance)
        .method("LoadData", &CStoryMgr::LoadData)
        .method("GetStoryData", &CStoryMgr::GetStoryData);
    battle.cls<DUNGEON_EVENT_INFO>("DUNGEON_EVENT_INFO")
        .ctor<>()
        .method("eventid", &DUNGEON_EVENT_INFO::eventid)
        .method("caseusetype", &DUNGEON_EVENT_INFO::caseusetype)
        .method("casenum", &DUNGEON_EVENT_INFO::casenum)
        .method("resultnum", &DUNGEON_EVENT_INFO::resultnum)
        .method("GetCaseInfoByIdx", &DUNGEON_EVENT_INFO::GetCaseInfoByIdx)
        .method("GetResultInfoByIdx", &DUNGEON_EVENT_INFO::GetResultInfoByIdx);
    registerConditionMgr(battle);
    battle.cls<STORY_RESULT_INFO>("STORY_RESULT_INFO")
        .ctor<>()
        .method("resulttype", &STORY_RESULT_INFO::resulttype)
        .method("GetParamByIndex", &STORY_RESULT_INFO::GetParamByIndex);
    battle.cls<CDungeonMgr>("CDungeonMgr")
        .method("getInstance", &CDungeonMgr::instance)
        .method("LoadData", &CDungeonMgr::LoadData)
        .method("GetDungeonData", &CDungeonMgr::GetDungeonData)
        .method("pushTeamDungeonId", &CDungeonMgr::pushTeamDungeonId);
    registerBevTreeDataMgr(battle);
    registerDungeonData(battle);
    battle.cls<STORY_EVENT_INFO>("STORY_EVENT_INFO")
        .ctor<>()
        .method("delaytime", &STORY_EVENT_INFO::delaytime)
        .method("resultnum", &STORY_EVENT_INFO::resultnum)
        .method("GetResultInfoByIndex", &STORY_EVENT_INFO::GetResultInfoByIndex);
    battle.cls<DUNGEON_RESULT_INFO>("DUNGEON_RESULT_INFO")
        .ctor<>()
        .method("resulttype", &DUNGEON_RESULT_INFO::resulttype)
        .method("getResultInfoPara", &DUNGEON_RESULT_INFO::getResultInfoPara);
    // Runs after the registrations because it needs the CBevTreeNode table with its AddToMe entry.
    // Registering that class again later would put the plain binding back.
    wrapAddToMe(L);
}

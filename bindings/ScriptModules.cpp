#include "bindings/ScriptModules.h"

#include "FrameWork/FW_FrameWork/CVarMgr.h"
#include "bindings/lua_battle.h"
#include "bindings/lua_chara.h"
#include "bindings/lua_effect.h"
#include "bindings/lua_engine.h"
#include "bindings/lua_frameWork.h"
#include "bindings/lua_gamescene.h"
#include "bindings/lua_loader.h"
#include "bindings/lua_luaFunction.h"
#include "bindings/lua_net.h"
#include "bindings/lua_sound.h"
#include "bindings/lua_util.h"

// The engine's own module comes first; then the game's fixed order: loader, effect, chara, battle, frameWork, gamescene, luaFunction, net, util,
// sound: each module's unit takes its place in this list when its subsystem is built.
void registerScriptModules(lua_State* L)
{
    lua_register_engine(L);
    lua_register_loader(L);
    lua_register_effect(L);
    lua_register_chara(L);
    lua_register_battle(L);
    lua_register_frameWork(L);
    lua_register_gamescene(L);
    lua_register_luaFunction(L);
    lua_register_net(L);
    lua_register_util(L);
    lua_register_sound(L);
    CVarMgr::instance()->setLuaState(L);
}

#include "bindings/ScriptModules.h"

#include "FrameWork/FW_FrameWork/CVarMgr.h"
#include "bindings/binder/Binder.h"
#include "bindings/lua_battle.h"
#include "bindings/lua_effect_skeleton.h"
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
    {
        // The skeleton classes of `effect`, standing alone until the module's own unit calls them.
        binder::Module effect(L, "effect");
        lua_register_effect_skeleton(effect);
    }
    lua_register_battle(L);
    lua_register_frameWork(L);
    lua_register_gamescene(L);
    lua_register_luaFunction(L);
    lua_register_net(L);
    lua_register_util(L);
    lua_register_sound(L);
    CVarMgr::instance()->setLuaState(L);
}

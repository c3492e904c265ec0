/*
 * Registers the script modules in a bare Lua state and checks that the class tables and a few of
 * their functions exist, and that CVarMgr was given the same state.
 */
#include "FrameWork/FW_FrameWork/CVarMgr.h"
#include "bindings/ScriptModules.h"
#include "engine/script/LuaStack.h"

#include <gtest/gtest.h>

TEST(ScriptModules, RegistersEveryClassUnderItsNameAndHandsTheStateToCVarMgr)
{
    engine::LuaStack stack;
    registerScriptModules(stack.getLuaState());
    // executeString returns 1 when the chunk returns true, so a missing class, whose type is
    // 'nil', fails under its name.
    for (const char* name : {"CLuaFunction", "CUtilDelegate", "CLuaErrorUtil", "ArrayDelegate"})
        EXPECT_EQ(stack.executeString(std::string("return type(") + name + ") == 'table'"), 1) << name;
    EXPECT_EQ(stack.executeString("return type(CLuaErrorUtil.setLuaDelegate) == 'function' and "
                                  "type(ArrayDelegate.new) == 'function' and type(CLuaFunction.create) == 'function'"),
              1);
    EXPECT_EQ(CVarMgr::instance()->getLuaState(), stack.getLuaState());
}

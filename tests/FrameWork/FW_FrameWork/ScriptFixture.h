#pragma once
// A fresh script engine with the game's script API registered, and helpers to run script code.

#include "FrameWork/FW_FrameWork/CLuaErrorUtil.h"
#include "bindings/ScriptModules.h"
#include "engine/script/BindingErrors.h"
#include "engine/script/LuaEngine.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

class ScriptFixture : public testing::Test {
protected:
    void SetUp() override
    {
        stack = engine::LuaEngine::getInstance()->getLuaStack();
        registerScriptModules(L());
        CLuaErrorUtil::instance()->init();
    }
    void TearDown() override { engine::LuaEngine::destroyInstance(); }

    lua_State* L() { return stack->getLuaState(); }

    // Runs `code` as the chunk "game.lua" and returns its first result as an int.
    int run(const std::string& code) { return stack->executeString(code, "@game.lua"); }
    bool holds(const std::string& expression) { return run("return " + expression) == 1; }

    // The error message one statement raises ("" when none).
    std::string errorOf(const std::string& statement)
    {
        run("local ok, e = pcall(function() " + statement + " end) err = not ok and tostring(e) or ''");
        return global("err");
    }

    std::string global(const char* name)
    {
        lua_getglobal(L(), name);
        const char* text = lua_tostring(L(), -1);
        std::string value = text ? text : "";
        lua_pop(L(), 1);
        return value;
    }

    engine::LuaStack* stack = nullptr;
};

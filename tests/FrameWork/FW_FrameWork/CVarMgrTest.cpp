/*
 * Checks how native code reads and writes fields of global Lua tables through CVarMgr. A call
 * names the global and then a string key or an integer index; keyed access honours metamethods,
 * indexed access is raw. Failures are logged and give the type's default, and the Lua stack is
 * left as it was. SetUp builds a table with values of many types and two with metatables, one of
 * which fails on purpose.
 */
#include "ScriptFixture.h"

#include "FrameWork/FW_FrameWork/CVarMgr.h"
#include "engine/base/Log.h"

namespace {

class CVarMgrTest : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        run("g_sceneModel = { sceneID = 1203, numeric = '12', word = 'abc', yes = true, no = false, "
            "zero = 0, empty = '', nested = {} }\n"
            "g_sceneModel[1] = 'first' g_sceneModel[2] = 2.5\n"
            "proxied = setmetatable({}, { __index = function(t, k) return 'via ' .. tostring(k) end })\n"
            "failing = setmetatable({}, { __index = function() error('no such field') end })\n"
            "notTable = 5");
    }
    CVarMgr& vars() { return *CVarMgr::instance(); }
};

} // namespace

TEST_F(CVarMgrTest, RegistrationHandsItTheState) { EXPECT_EQ(vars().getLuaState(), L()); }

TEST_F(CVarMgrTest, ReadsConvertByTheScriptRules)
{
    struct Case {
        const char* key;
        double number;
        const char* text;
        bool boolean;
    };
    // Numbers accept numeric strings, so '12' gives 12 while 'abc' gives 0. Texts accept numbers,
    // but booleans and tables give "". For booleans Lua's truth rule holds: nil and false are
    // false, while 0 and '' are true.
    const Case cases[] = {
        {"sceneID", 1203, "1203", true}, {"numeric", 12, "12", true}, {"word", 0, "abc", true},
        {"yes", 0, "", true},            {"no", 0, "", false},        {"zero", 0, "0", true},
        {"empty", 0, "", true},          {"nested", 0, "", true},     {"missing", 0, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vars().getNum("g_sceneModel", c.key), c.number) << c.key;
        EXPECT_EQ(vars().getString("g_sceneModel", c.key), c.text) << c.key;
        EXPECT_EQ(vars().getBoolean("g_sceneModel", c.key), c.boolean) << c.key;
    }
    EXPECT_EQ(vars().getString("g_sceneModel", 1), "first");
    EXPECT_EQ(vars().getNum("g_sceneModel", 2), 2.5);
    EXPECT_EQ(vars().getString("g_sceneModel", 2), "2.5");
    EXPECT_FALSE(vars().getBoolean("g_sceneModel", 3));
}

TEST_F(CVarMgrTest, KeyedReadsRunMetamethodsIndexedReadsDoNot)
{
    EXPECT_EQ(vars().getString("proxied", "name"), "via name");
    // The raw read skips __index, so the proxy's absent field reads as empty instead of "via 4".
    EXPECT_EQ(vars().getString("proxied", 4), "");
}

TEST_F(CVarMgrTest, WritesAssignAndReadBack)
{
    vars().setNum("g_sceneModel", "sceneID", 77);
    // The explicit length carries the embedded NUL across; a plain literal would end at "x".
    vars().setString("g_sceneModel", "word", std::string("x\0y", 3));
    vars().setBoolean("g_sceneModel", "flag", true);
    vars().setNum("g_sceneModel", 3, -1.5);
    vars().setString("g_sceneModel", 4, "fourth");
    vars().setBoolean("g_sceneModel", 5, false);
    EXPECT_TRUE(holds("g_sceneModel.sceneID == 77 and g_sceneModel.word == 'x\\0y' and g_sceneModel.flag == true"));
    EXPECT_TRUE(holds("g_sceneModel[3] == -1.5 and g_sceneModel[4] == 'fourth' and g_sceneModel[5] == false"));
}

TEST_F(CVarMgrTest, KeyedWritesRunTheNewindexMetamethod)
{
    run("seen = {} watched = setmetatable({}, { __newindex = function(t, k, v) seen[k] = v end })");
    vars().setNum("watched", "hp", 9);
    // An indexed write goes past __newindex straight into the table, which rawget shows below.
    vars().setNum("watched", 1, 3);
    EXPECT_TRUE(holds("seen.hp == 9 and rawget(watched, 'hp') == nil and rawget(watched, 1) == 3"));
}

TEST_F(CVarMgrTest, EveryCallLeavesTheStackAsItFoundIt)
{
    // A marker on the stack: it must be the sole value left after reads and writes that succeed
    // and others that fail.
    lua_pushinteger(L(), 42);
    vars().getNum("g_sceneModel", "sceneID");
    vars().getString("g_sceneModel", 1);
    vars().getBoolean("failing", "x");
    vars().setNum("notTable", "x", 1);
    vars().setString("g_sceneModel", 9, "v");
    ASSERT_EQ(lua_gettop(L()), 1);
    EXPECT_EQ(lua_tointeger(L(), -1), 42);
}

TEST_F(CVarMgrTest, GlobalThatIsNotATableOrAFailingMetamethodReadsDefaultsAndLogs)
{
    engine::LogCapture log;
    EXPECT_EQ(vars().getNum("notTable", "x"), 0);
    EXPECT_EQ(vars().getString("absent", 1), "");
    EXPECT_FALSE(vars().getBoolean("failing", "x"));
    vars().setBoolean("absent", "x", true);
    // One line for each of the four calls above, the failed write included.
    EXPECT_EQ(log.count("<CVarMgr>"), 4u);
    EXPECT_TRUE(log.contains("global 'notTable' is not a table"));
    EXPECT_TRUE(log.contains("no such field"));
    // Writing to a missing global does not create the table.
    EXPECT_TRUE(holds("absent == nil"));
}

// The managers that call script callbacks leave the script stack as they found it: empty at the
// frame loop, and with the caller's values untouched when a script call is under way, whatever
// the callback returns or raises.

#include "ScriptFixture.h"

#include "FrameWork/FW_Loader/CAsynMgr.h"
#include "FrameWork/FW_Loader/CScheduleMgr.h"
#include "FrameWork/battle/CBevTreeDataMgr.h"

#include <functional>

namespace {

// One way for native code to call a script handler. Where a manager stores the handler, `call`
// sets -1 again afterwards, so that no id stays behind in it once TearDown destroys the script
// engine.
struct Case {
    const char* name;
    std::function<void(int handler)> call;
    const char* arguments; // as the callback sees them, joined by ","
};

const Case kCases[] = {
    {"update script",
     [](int handler) {
         CScheduleMgr schedule;
         schedule.AddScript("a", handler);
         schedule.Update();
     },
     ""},
    {"image progress",
     [](int handler) {
         CAsynMgr::getInstance()->setProcessLuaFunc(handler);
         // Two values go in and three reach the script: a 0 is passed between the number and the
         // path.
         CAsynMgr::getInstance()->handleProcess(2, "image/a.png");
         CAsynMgr::getInstance()->setProcessLuaFunc(-1);
     },
     "2,0,image/a.png"},
    {"image batch finished", [](int handler) { CAsynMgr::getInstance()->startLoad(handler, false); }, ""},
    {"tool adds a character",
     [](int handler) {
         CBevTreeDataMgr::instance()->RegistToolAddCharaFunc(handler);
         // The second argument is 2 to the power 40, so a narrowing to 32 bits on the way to the
         // script would change the recorded digits.
         CBevTreeDataMgr::instance()->ToolAddCharaFunc(1, 1099511627776LL, 3, 4, 5);
         CBevTreeDataMgr::instance()->RegistToolAddCharaFunc(-1);
     },
     "1,1099511627776,3,4,5"},
    {"tool attaches AI",
     [](int handler) {
         CBevTreeDataMgr::instance()->RegistToolAttachAIFunc(handler);
         CBevTreeDataMgr::instance()->ToolAttachAIFunc(7, 8, 9);
         CBevTreeDataMgr::instance()->RegistToolAttachAIFunc(-1);
     },
     "7,8,9"},
    {"tool deletes the characters",
     [](int handler) {
         CBevTreeDataMgr::instance()->RegistToolDelAllCharaFunc(handler);
         CBevTreeDataMgr::instance()->ToolDelAllCharaFunc();
         CBevTreeDataMgr::instance()->RegistToolDelAllCharaFunc(-1);
     },
     ""},
    {"message error",
     [](int handler) {
         CLuaErrorUtil::instance()->setMsgErrorDelegate(handler);
         CLuaErrorUtil::instance()->catchMsgFunError("MsgCoder Err2");
         CLuaErrorUtil::instance()->setMsgErrorDelegate(-1);
     },
     "MsgCoder Err2"},
};

class CallbackStackTest : public ScriptFixture {
protected:
    // Creates a handler and returns its id, which run() hands back as the chunk's integer result.
    // The handler stores its arguments in `got` before `tail` runs, so they can be checked even
    // when the tail raises. `tail` has to come last because Lua allows a return only at the end of
    // a block.
    int callback(const char* tail)
    {
        return run(std::string("return CLuaFunction:create(function(...) "
                               "local parts = {} for i = 1, select('#', ...) do parts[i] = tostring(select(i, ...)) end "
                               "got = table.concat(parts, ',') ") +
                   tail + " end)");
    }
};

} // namespace

TEST_F(CallbackStackTest, CallbacksLeaveTheStackAsTheyFoundIt)
{
    const struct {
        const char* name;
        const char* tail;
    } endings[] = {{"returns values", "return 1, 'two', {}"}, {"raises", "error('callback fault')"}};
    for (const Case& c : kCases) {
        for (const auto& ending : endings) {
            for (int below = 0; below <= 2; ++below) {
                SCOPED_TRACE(std::string(c.name) + ", " + ending.name + ", " + std::to_string(below) + " below");
                const int handler = callback(ending.tail);
                ASSERT_GT(handler, 0);
                // The handler is made and `got` cleared before the values below are pushed, so
                // that neither script call meets them and no text from the preceding round is
                // compared.
                run("got = nil");
                for (int i = 0; i < below; ++i)
                    lua_pushinteger(L(), 100 + i);
                c.call(handler);
                EXPECT_EQ(global("got"), c.arguments);
                // An assertion rather than an expectation, since the loop after it reads slots 1
                // to `below` by position.
                ASSERT_EQ(lua_gettop(L()), below);
                for (int i = 0; i < below; ++i)
                    EXPECT_EQ(lua_tointeger(L(), i + 1), 100 + i);
                lua_settop(L(), 0);
            }
        }
    }
}

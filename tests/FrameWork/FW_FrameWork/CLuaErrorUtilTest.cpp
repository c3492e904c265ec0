/*
 * Follows script errors from the place they are raised to the Lua handler that receives them. A
 * binding error sets a single pending flag and text; CLuaErrorUtil's update, called here through
 * frame, passes it on in the next frame and clears it. Message codec errors and direct
 * catchErrorMsg calls skip that wait. The tests install a handler that collects texts in the Lua
 * table received and compare the table, the flag and the log.
 */
#include "ScriptFixture.h"

#include "engine/base/Log.h"

namespace {

class CLuaErrorUtilTest : public ScriptFixture {
protected:
    // A script error handler that collects what it receives in the global table `received`.
    void installHandler(const char* setter = "setLuaDelegate")
    {
        // The setter is a parameter so that the same collecting function can serve as the ordinary
        // handler or as the message codec's.
        run(std::string("received = {} CLuaErrorUtil:getInstance():") + setter +
            "(CLuaFunction:create(function(text) received[#received + 1] = text end))");
    }
    int receivedCount() { return run("return #received"); }
    std::string receivedText(int n)
    {
        run("last = received[" + std::to_string(n) + "]");
        return global("last");
    }
    // Stands for one frame as far as error reporting goes; neither the scene nor the engine is
    // stepped.
    void frame() { CLuaErrorUtil::instance()->update(); }
};

} // namespace

TEST_F(CLuaErrorUtilTest, BindingErrorIsReportedOnTheNextFrame)
{
    installHandler();
    // pcall sees the raw "#ferror" text, while the handler later gets the formatted one with
    // script position and argument.
    EXPECT_EQ(errorOf("ArrayDelegate.count(5)"), "#ferror in function 'lua_util_ArrayDelegate_count'.");
    EXPECT_EQ(receivedCount(), 0);
    engine::LogCapture log;
    frame();
    ASSERT_EQ(receivedCount(), 1);
    const std::string text = receivedText(1);
    EXPECT_EQ(text.rfind("[LUA ERROR] ", 0), 0u) << text;
    EXPECT_NE(text.find("argument #1"), std::string::npos) << text;
    EXPECT_EQ(text, "[LUA ERROR] game.lua:1: error in function 'lua_util_ArrayDelegate_count'. "
                    ":argument #1 is 'number'; 'ArrayDelegate' expected.\n");
    EXPECT_TRUE(log.contains(">>>CLuaErrorUtil::catchErrorMsg"));
    // Delivery clears the flag, so the second frame below reports nothing new.
    EXPECT_EQ(engine::bindingErrorFlag(), 0);
    frame();
    EXPECT_EQ(receivedCount(), 1);
}

TEST_F(CLuaErrorUtilTest, OnlyTheLastOfTwoErrorsInAFrameIsReported)
{
    installHandler();
    errorOf("ArrayDelegate.count(5)");
    // There is room for one pending error, so this one overwrites the first before the frame
    // comes.
    errorOf("CUtilDelegate:bit_and(1)");
    frame();
    ASSERT_EQ(receivedCount(), 1);
    EXPECT_EQ(receivedText(1),
              "[LUA ERROR] game.lua:1: CUtilDelegate:bit_and has wrong number of arguments: 1, was expecting 2\n");
}

TEST_F(CLuaErrorUtilTest, ErrorWaitsUntilAHandlerIsSet)
{
    errorOf("ArrayDelegate:new():objectAtIndex('x')");
    // With no handler set, update leaves the error pending, and a handler installed later still
    // gets it.
    frame();
    EXPECT_EQ(engine::bindingErrorFlag(), 1);
    installHandler();
    frame();
    ASSERT_EQ(receivedCount(), 1);
    EXPECT_EQ(receivedText(1), "[LUA ERROR] game.lua:1: invalid arguments in function "
                               "'lua_util_ArrayDelegate_objectAtIndex'");
}

TEST_F(CLuaErrorUtilTest, ErrorRaisedByTheHandlerItselfIsReportedNextFrame)
{
    // The handler fails on its first call and not again, which keeps the reports from going on
    // forever. An error raised during delivery has to stay pending for the following frame.
    run("received = {} CLuaErrorUtil:getInstance():setLuaDelegate(CLuaFunction:create(function(text) "
        "received[#received + 1] = text if #received == 1 then ArrayDelegate.count(1) end end))");
    errorOf("CUtilDelegate.bit_and(1, 2)");
    frame();
    frame();
    ASSERT_EQ(receivedCount(), 2);
    EXPECT_NE(receivedText(2).find("lua_util_ArrayDelegate_count"), std::string::npos);
}

TEST_F(CLuaErrorUtilTest, MessageCodecErrorsGoToTheirOwnHandler)
{
    installHandler("setMsgErrorDelegate");
    engine::LogCapture log;
    // Reaches the handler at once, with no frame in between.
    CLuaErrorUtil::instance()->catchMsgFunError("<MsgDecoder>read past end");
    ASSERT_EQ(receivedCount(), 1);
    EXPECT_EQ(receivedText(1), "<MsgDecoder>read past end");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"<MsgDecoder>read past end", ">>>CLuaErrorUtil::catchErrorMsg"}));
    // A binding error is not the codec handler's business.
    errorOf("ArrayDelegate.count(5)");
    frame();
    EXPECT_EQ(receivedCount(), 1);
}

TEST_F(CLuaErrorUtilTest, WithoutHandlersTextsAreOnlyLogged)
{
    engine::LogCapture log;
    CLuaErrorUtil::instance()->catchErrorMsg("first");
    CLuaErrorUtil::instance()->catchMsgFunError("second");
    // The ">>>CLuaErrorUtil::catchErrorMsg" line is missing here because it is logged when a text
    // is handed to a handler.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(CLuaErrorUtilTest, InitForgetsHandlersAndPendingErrorAndInstallsTheDelegate)
{
    installHandler();
    installHandler("setMsgErrorDelegate");
    errorOf("ArrayDelegate.count(5)");
    CLuaErrorUtil* util = CLuaErrorUtil::instance();
    util->init();
    // A handle of -1 means that no handler is set.
    EXPECT_EQ(util->getErrorHandler(), -1);
    EXPECT_EQ(util->getMsgErrorHandler(), -1);
    EXPECT_EQ(engine::bindingErrorFlag(), 0);
    EXPECT_TRUE(util->isDelegateInstalled());
    EXPECT_EQ(stack->getErrorDelegate(), util);
}

TEST_F(CLuaErrorUtilTest, ScriptsReachItThroughItsBaseClassToo)
{
    installHandler();
    // Called with a dot on the base class, so the instance is passed explicitly as self.
    run("ScriptErrorDelegate.catchErrorMsg(CLuaErrorUtil:getInstance(), 'from script')");
    ASSERT_EQ(receivedCount(), 1);
    EXPECT_EQ(receivedText(1), "from script");
    EXPECT_TRUE(holds("rawequal(CLuaErrorUtil:getInstance(), CLuaErrorUtil:getInstance())"));
}

TEST_F(CLuaErrorUtilTest, RuntimeErrorsOfCalledBackScriptsReachTheHandlerOnceAndRepeatsAreCounted)
{
    installHandler();
    // run hands back the function's handle, which native code then calls as the engine would.
    const int failing = run("return CLuaFunction:create(function() local t = nil return t.x end)");
    const int otherFailure = run("return CLuaFunction:create(function() error('second fault') end)");
    ASSERT_GT(failing, 0);
    engine::LogCapture log;
    // A per-frame handler that fails every frame.
    for (int i = 0; i < 200; ++i) {
        stack->executeFunctionByHandler(failing, 0);
        frame();
    }
    ASSERT_EQ(receivedCount(), 1);
    EXPECT_EQ(receivedText(1).rfind("[LUA ERROR] game.lua:1: attempt to index", 0), 0u) << receivedText(1);
    // The stack's line, the report's and the handler hand-over's: not one per frame.
    EXPECT_EQ(log.count("attempt to index"), 3u);
    EXPECT_EQ(log.levelOf("attempt to index"), engine::LogLevel::Error);

    stack->executeFunctionByHandler(otherFailure, 0);
    // The same error failed 200 times: the first was reported and the other 199 were counted. The
    // tally is logged when a different error turns up.
    EXPECT_EQ(log.count("[LUA ERROR] the error above happened 199 more times"), 1u);
    frame();
    ASSERT_EQ(receivedCount(), 2);
    EXPECT_NE(receivedText(2).find("second fault"), std::string::npos);
}

TEST_F(CLuaErrorUtilTest, ChunksThatDoNotCompileReachTheHandler)
{
    installHandler();
    // The double "=" is a syntax error, so no code of this chunk runs; the compiler's message
    // still takes the same way to the handler.
    run("local x = = 1");
    frame();
    ASSERT_EQ(receivedCount(), 1);
    EXPECT_NE(receivedText(1).find("game.lua:1:"), std::string::npos) << receivedText(1);
}

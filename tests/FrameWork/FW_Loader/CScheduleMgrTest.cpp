/*
 * Tests the per-frame scripts that game code registers by name and that CLoadMgr::Update() runs in
 * name order. Most tests register Lua callbacks that append to the global string calls, then step
 * frames and compare the string. The hard part is a callback that changes the list during the
 * walk, by adding, removing or destroying entries, its own included.
 */
#include "LoadingFixture.h"

#include "FrameWork/FW_Loader/CLoadMgr.h"
#include "FrameWork/FW_Loader/CScheduleMgr.h"

namespace {

// Update scripts registered from a script, as the game does.
class CScheduleMgrTest : public LoadingFixture {
protected:
    void SetUp() override
    {
        LoadingFixture::SetUp();
        run("calls = '' loader = CLoadMgr:getInstance()");
    }
    void add(const char* name, const std::string& body)
    {
        run(std::string("loader:AddUpdateScript('") + name + "', CLuaFunction:create(function() " + body + " end))");
    }
    void frame() { CLoadMgr::getInstance()->Update(); }
};

} // namespace

TEST_F(CScheduleMgrTest, ScriptsRunEveryFrameInNameOrder)
{
    add("b", "calls = calls .. 'b '");
    add("a", "calls = calls .. 'a '");
    frame();
    frame();
    EXPECT_EQ(global("calls"), "a b a b ");

    run("calls = ''");
    add("a", "calls = calls .. 'A '");
    frame();
    EXPECT_EQ(global("calls"), "A b ") << "a name added again gets the new callback";
}

TEST_F(CScheduleMgrTest, ScriptRemovedInsideItsOwnCallbackIsNotCalledAgain)
{
    // Three frames give one "once" and three "other": removing the running entry must not make the
    // walk skip its successor.
    add("once", "calls = calls .. 'once ' loader:RemoveUpdateScript('once')");
    add("other", "calls = calls .. 'other '");
    frame();
    frame();
    frame();
    EXPECT_EQ(global("calls"), "once other other other ");
}

TEST_F(CScheduleMgrTest, CallbacksMayChangeTheListWhileItRuns)
{
    // "a" removes "c" before its turn and adds "b", which already runs this frame.
    add("c", "calls = calls .. 'c '");
    // Names decide the order, so "b" lands after the running "a" and is still reached in this
    // walk.
    add("a", "calls = calls .. 'a ' loader:RemoveUpdateScript('c') loader:AddUpdateScript('b', "
             "CLuaFunction:create(function() calls = calls .. 'b ' end))");
    frame();
    EXPECT_EQ(global("calls"), "a b ");

    // A removed name added again before the next walk is revived.
    run("calls = '' loader:RemoveUpdateScript('b')");
    // The revived entry must run the new callback, so the record shows 'B' and not 'b'.
    add("b", "calls = calls .. 'B '");
    run("loader:RemoveUpdateScript('a')");
    frame();
    EXPECT_EQ(global("calls"), "B ");
}

TEST_F(CScheduleMgrTest, DestroyDropsTheScriptsAlsoFromInsideOne)
{
    // Destroy() also cancels what is left of the current frame, so "b" never gets a turn.
    add("a", "calls = calls .. 'a ' loader:Destroy()");
    add("b", "calls = calls .. 'b '");
    frame();
    frame();
    EXPECT_EQ(global("calls"), "a ");
    // Removing an unknown name has no effect, even after the list was dropped.
    run("loader:RemoveUpdateScript('missing')");
    frame();
    EXPECT_EQ(global("calls"), "a ");
}

TEST(CScheduleMgr, RemovalIsVisibleAtOnce)
{
    CScheduleMgr schedule;
    // Plain numbers do as handlers, since no walk takes place and nothing is called.
    schedule.AddScript("a", 7);
    EXPECT_TRUE(schedule.HasScript("a"));
    schedule.RemoveScript("a");
    EXPECT_FALSE(schedule.HasScript("a"));
    schedule.AddScript("a", 8);
    EXPECT_TRUE(schedule.HasScript("a"));
}

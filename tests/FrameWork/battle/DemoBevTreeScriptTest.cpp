// The demo's behaviour-tree walker (script/demo/bevtree.lua) over trees made with the native
// tree manager: what sequences, selectors, conditions and running actions return, tick by tick.
#include "FrameWork/FW_FrameWork/ScriptFixture.h"

#include "FrameWork/battle/CBevTreeDataMgr.h"
#include "engine/resources/FileUtils.h"

namespace {

// Trees are written as nested script tables {basetype, exectype, {params}, children...}. Test
// handlers log what runs: condition 1 reports flag params[1]; action 1 succeeds, 3 fails, 2 runs
// for params[2] ticks and logs "+" on the tick it (re)starts and "h" when it is halted.
constexpr const char* kHarness = R"(
  bt = require("assets.script.demo.bevtree")
  mgr = CBevTreeDataMgr:getInstance()
  local log = {}
  local function note(text) log[#log + 1] = text end
  handlers = {
    conditions = { [1] = function(bb, p) note("c" .. p[1]) return bb.flags[p[1]] == true end },
    actions = {
      [1] = { tick = function(_, p) note("a" .. p[1]) return bt.SUCCESS end },
      [2] = {
        tick = function(_, p, memory, first)
          if first then memory.left = p[2] end
          note("r" .. p[1] .. (first and "+" or ""))
          memory.left = memory.left - 1
          return memory.left > 0 and bt.RUNNING or bt.SUCCESS
        end,
        halt = function(_, p) note("h" .. p[1]) end,
      },
      [3] = { tick = function(_, p) note("f" .. p[1]) return bt.FAILURE end },
    },
  }
  local function add(parent, shape)
    local node = mgr:AddChild(parent, shape[1], shape[2], shape[3] or {})
    for i = 4, #shape do add(node, shape[i]) end
  end
  local nextId = 100
  function build(...)
    nextId = nextId + 1
    local root = mgr:CreateBevTree(nextId)
    for _, child in ipairs({...}) do add(root, child) end
    return bt.compile(root)
  end
  bb = { flags = {} }
  function tick(tree, state)
    log = {}
    local status = bt.tick(tree, bb, handlers, state)
    return status .. ":" .. table.concat(log, " ")
  end
  function halt(state)
    log = {}
    bt.halt(state, handlers)
    return table.concat(log, " ")
  end
  -- Kinds
  ROOT, SEQ, COND, SEL, ACT = bt.ROOT, bt.SEQUENCE, bt.CONDITION, bt.SELECTOR, bt.ACTION
)";

// Loads the harness before each test. Trees, walker states and the flags are script globals, so a
// test sets them up with run() and C++ passes only their names.
class DemoBevTreeScript : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        // Must come before the harness, whose first line requires the walker from this package.
        ASSERT_TRUE(engine::FileUtils::getInstance().setPackagePath(std::string(GC_SOURCE_DIR) + "/demo/package"));
        ASSERT_EQ(run(kHarness), 0) << "the harness runs";
    }
    void TearDown() override
    {
        // The tree manager is shared between tests, while the harness numbers its trees from 101
        // again each time, so the old trees have to go.
        CBevTreeDataMgr::instance()->ReleaseAll();
        // Drops the file utilities together with the package path set above.
        engine::FileUtils::destroyInstance();
        ScriptFixture::TearDown();
    }
    // One tick of the global tree `tree` for the walker `state`: "status:what ran".
    std::string tick(const char* tree = "tree", const char* state = "state")
    {
        // The two arguments are pasted into the script as names of globals. The answer comes back
        // through the global `result`, because run() itself returns a number.
        run(std::string("result = tick(") + tree + ", " + state + ")");
        return global("result");
    }
};

TEST_F(DemoBevTreeScript, CompositesStopAtTheirFirstDecidingChild)
{
    struct Case {
        const char* tree;
        const char* expected;
    };
    // The log after the colon shows where a walk stopped. In the first case action 2 fails, so the
    // sequence fails and action 3 never appears; a selector stops the same way at its first
    // success.
    for (const Case& c : {
             Case{"{SEQ, 0, {}, {ACT, 1, {1}}, {ACT, 3, {2}}, {ACT, 1, {3}}}", "failure:a1 f2"},
             Case{"{SEQ, 0, {}, {ACT, 1, {1}}, {ACT, 1, {2}}}", "success:a1 a2"},
             Case{"{SEL, 0, {}, {ACT, 3, {1}}, {ACT, 1, {2}}, {ACT, 1, {3}}}", "success:f1 a2"},
             Case{"{SEL, 0, {}, {ACT, 3, {1}}, {ACT, 3, {2}}}", "failure:f1 f2"},
             Case{"{SEQ, 0, {}, {COND, 1, {5}}, {ACT, 1, {1}}}", "failure:c5"},
             Case{"{SEQ, 0, {}, {COND, 1, {6}}, {ACT, 1, {1}}}", "success:c6 a1"},
             // The root tries its children like a selector.
             Case{"{ACT, 3, {1}}, {ACT, 1, {2}}", "success:f1 a2"},
             // Kinds the scripts give no meaning fail, so a selector moves on.
             Case{"{9, 0, {}}, {ACT, 7, {}}, {COND, 8, {}}, {ACT, 1, {4}}", "success:a4"},
             Case{"{SEQ, 0, {}, {ACT, 2, {1, 2}}, {ACT, 1, {2}}}", "running:r1+"},
         }) {
        SCOPED_TRACE(c.tree);
        // Flag 6 is set and flag 5 never is, so condition 6 holds and condition 5 fails. Each case
        // gets a new state, so nothing left running carries over.
        run(std::string("bb.flags[6] = true tree = build(") + c.tree + ") state = bt.newState()");
        EXPECT_EQ(tick(), c.expected);
    }
}

TEST_F(DemoBevTreeScript, ARunningActionResumesAndItsSequenceChecksItsGuardsAgain)
{
    // Action 2 counts down from 3, so it returns running on two ticks and success on the third.
    // The action logging a9 is the root's fallback when the sequence fails.
    run("bb.flags[1] = true tree = build({SEQ, 0, {}, {COND, 1, {1}}, {ACT, 1, {1}}, {ACT, 2, {2, 3}}, {ACT, 1, {3}}},"
        "  {ACT, 1, {9}}) state = bt.newState()");
    EXPECT_EQ(tick(), "running:c1 a1 r2+");
    EXPECT_EQ(tick(), "running:c1 r2") << "the finished action before it is not run again; the guard is";
    // The countdown goes 3, 2, 1, 0 over three ticks, and on reaching 0 the sequence moves on to
    // a3 within the same tick.
    EXPECT_EQ(tick(), "success:c1 r2 a3");
    EXPECT_EQ(tick(), "running:c1 a1 r2+") << "a finished sequence starts from the beginning";
    run("bb.flags[1] = false");
    // The halt is logged after a9: the walk finishes first, and then what was running before but
    // was not reached this time is halted.
    EXPECT_EQ(tick(), "success:c1 a9 h2") << "the guard no longer holds: the running action is halted";
    run("bb.flags[1] = true");
    // The "+" means the handler was told it is a first tick, so its countdown is set to 3 again
    // instead of going on from 2.
    EXPECT_EQ(tick(), "running:c1 a1 r2+") << "after a halt the action starts afresh";
}

TEST_F(DemoBevTreeScript, ABranchOfHigherPriorityInterruptsARunningOne)
{
    // The guarded sequence stands before the long action, so its condition is asked on each tick,
    // even while the action runs.
    run("tree = build({SEQ, 0, {}, {COND, 1, {2}}, {ACT, 1, {5}}}, {ACT, 2, {6, 5}}) state = bt.newState()");
    EXPECT_EQ(tick(), "running:c2 r6+");
    EXPECT_EQ(tick(), "running:c2 r6");
    run("bb.flags[2] = true");
    // The sequence succeeds and the root stops there. The action, with three of its five ticks
    // left, is not reached and is halted after the walk.
    EXPECT_EQ(tick(), "success:c2 a5 h6");
    run("bb.flags[2] = false");
    // The action starts over with its full five ticks.
    EXPECT_EQ(tick(), "running:c2 r6+");
}

TEST_F(DemoBevTreeScript, EveryWalkerKeepsItsOwnMemoryOfOneTree)
{
    run("tree = build({ACT, 2, {1, 2}}) first = bt.newState() second = bt.newState()");
    EXPECT_EQ(tick("tree", "first"), "running:r1+");
    // With shared memory this would be the action's second tick, logging "success:r1" without the
    // "+".
    EXPECT_EQ(tick("tree", "second"), "running:r1+");
    EXPECT_EQ(tick("tree", "first"), "success:r1");
    EXPECT_EQ(tick("tree", "second"), "success:r1");
}

TEST_F(DemoBevTreeScript, HaltingAWalkerHaltsWhatItHasRunningOnce)
{
    run("tree = build({SEL, 0, {}, {ACT, 2, {1, 4}}}) state = bt.newState()");
    EXPECT_EQ(tick(), "running:r1+");
    // Both halts run in one script. Each clears the log first, so the empty second answer means no
    // halt handler was called again.
    run("halted = halt(state) again = halt(state)");
    EXPECT_EQ(global("halted"), "h1");
    EXPECT_EQ(global("again"), "");
    // The state stays usable after a halt, and the action begins anew.
    EXPECT_EQ(tick(), "running:r1+");
}

TEST_F(DemoBevTreeScript, TreesAreReadFromTheManagerByIdWithTheirParametersInOrder)
{
    // The script pieces join without spaces, which Lua accepts because each one ends in a closing
    // bracket. `tree` and `missing` are globals, so the checks below can see them.
    run("local root = mgr:CreateBevTree(7)"
        "local fight = mgr:AddChild(root, SEQ, 0)"
        "mgr:AddChild(fight, COND, 1, {300})"
        "mgr:AddChild(fight, ACT, 1, {3001, 70, 1400, 0, 0, 0, 0, 8})"
        "mgr:AddChild(root, ACT, 3, {96, 2000})"
        "tree = bt.tree(7) missing = bt.tree(8) == nil");
    EXPECT_TRUE(holds("missing"));
    EXPECT_TRUE(holds("tree.kind == ROOT and #tree.children == 2 and tree.children[1].kind == SEQ"));
    EXPECT_TRUE(holds("tree.children[1].children[1].params[1] == 300 and tree.children[2].params[2] == 2000"));
    EXPECT_TRUE(holds("tree.children[1].children[2].params[3] == 1400 and tree.children[1].children[2].params[8] == 8"));
    // A key adds one digit per level: child 2 of child 1 is 12, and the root's second child is 2.
    EXPECT_TRUE(holds("tree.children[1].children[2].key == 12 and tree.children[2].key == 2"))
        << "keys spell the path like the manager's ids";
    // Asking for the same id again gives the very same table, not an equal copy.
    EXPECT_TRUE(holds("rawequal(bt.tree(7), tree)")) << "compiled once";
}

} // namespace

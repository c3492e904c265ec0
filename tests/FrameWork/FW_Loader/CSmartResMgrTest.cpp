/*
 * Checks how long plist resources stay loaded once nothing uses them. References come in through
 * CLoadMgr or directly through AddPlistRef, the clock is moved by hand, and a pass started by
 * UpdateRes or UpdatePlistRes then drops unreferenced, non-resident entries. The tests watch the
 * reference list through findRef and the engine's frame, animation and texture caches beside it.
 * The clock, the list and the caches are shared, so the order of releasing, advancing time and
 * running a pass decides each result.
 */
#include "LoadingFixture.h"

#include "FrameWork/FW_Loader/CLoadMgr.h"
#include "FrameWork/FW_Loader/CSmartResMgr.h"
#include "engine/base/Log.h"
#include "engine/resources/AnimationCache.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"

#include <cstdio>

namespace {

class CSmartResMgrTest : public LoadingFixture {
protected:
    void SetUp() override
    {
        LoadingFixture::SetUp();
        auto files = packedSheet("effect", "fire", 2);
        auto more = packedSheet("ui", "panel", 1);
        files.insert(files.end(), more.begin(), more.end());
        installPacks(files);
    }

    static CSmartResMgr& refs() { return *CSmartResMgr::getInstance(); }
    static int countOf(const std::string& name)
    {
        // An absent entry gives -1, which keeps it apart from a listed entry whose count has
        // dropped to 0.
        const PlistRef* ref = refs().findRef(name);
        return ref ? ref->count : -1;
    }
    static bool fireIsLoaded()
    {
        // True needs all three caches to hold their part. A false result would not tell which one
        // let go, so the release test checks the caches one by one.
        return engine::SpriteFrameCache::getInstance().getSpriteFrameByName("fire_000.png") &&
               engine::AnimationCache::getInstance().getAnimation("fire") &&
               engine::TextureCache::getInstance().getTextureForKey("#effect/fire.png");
    }
    // Clock time and one frame's step of the reference list.
    static void frameAfter(int64_t ms)
    {
        // Time moves before the step, so the pass judges the interval and the idle times by the
        // new clock value.
        engine::Clock::advanceMs(ms);
        refs().UpdateRes();
    }
};

// n unreferenced entries named "list000" ... used now.
void addReleasedEntries(int n)
{
    // Adding and then releasing leaves an entry listed with count 0, a candidate for the next
    // pass. The zero-padded number makes name order equal to numeric order, which the checks on
    // "list000" and "list031" rely on.
    for (int i = 0; i < n; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "list%03d", i);
        CSmartResMgr::getInstance()->AddPlistRef(name);
        CSmartResMgr::getInstance()->DecPlistRef(name);
    }
}

} // namespace

TEST_F(CSmartResMgrTest, ListReferencedTwiceGoesOnlyAfterBothReleasesAndTheIdleTime)
{
    CLoadMgr::PlistName effect{}, part{};
    // Both calls ask for the same animation and so raise the count of one list to 2. The name each
    // call fills in is what DecPlistRef later takes to give that reference back.
    ASSERT_NE(CLoadMgr::getInstance()->GetAnimation("fire", "effect", effect, false), nullptr);
    ASSERT_NE(CLoadMgr::getInstance()->GetAnimation("fire", "effect", part, false), nullptr);
    EXPECT_EQ(countOf("effect/fire.plist"), 2);

    refs().DecPlistRef(effect);
    // 180 s pass here, enough for a due pass and for the idle time, yet the one remaining
    // reference keeps the list.
    frameAfter(CSmartResMgr::kDefaultReleaseIntervalMs + CSmartResMgr::kDefaultIdleTimeMs);
    EXPECT_EQ(countOf("effect/fire.plist"), 1);
    EXPECT_TRUE(fireIsLoaded());

    // Last use now; passes run 60 s apart and keep the list until it has been idle over 120 s.
    refs().DecPlistRef(part);
    // The passes come 60 s and 120 s after the last release. At the second the list has been idle
    // for exactly 120 s, which is not yet over the limit.
    for (int pass = 1; pass <= 2; ++pass) {
        frameAfter(CSmartResMgr::kDefaultReleaseIntervalMs);
        EXPECT_EQ(countOf("effect/fire.plist"), 0) << "pass " << pass;
    }
    // At 179.999 s the list is idle long enough, but the previous pass was less than 60 s ago. The
    // next millisecond makes a pass due, and it releases the list.
    frameAfter(CSmartResMgr::kDefaultReleaseIntervalMs - 1);
    EXPECT_EQ(countOf("effect/fire.plist"), 0) << "no pass before the interval is over";
    frameAfter(1);
    EXPECT_EQ(refs().findRef("effect/fire.plist"), nullptr);
    EXPECT_FALSE(engine::SpriteFrameCache::getInstance().getSpriteFrameByName("fire_000.png"));
    EXPECT_FALSE(engine::SpriteFrameCache::getInstance().isSpriteFramesWithFileLoaded("effect/fire.plist"));
    EXPECT_FALSE(engine::AnimationCache::getInstance().getAnimation("fire"));
    EXPECT_FALSE(engine::TextureCache::getInstance().getTextureForKey("#effect/fire.png"));

    // A later use loads it again.
    CLoadMgr::PlistName again{};
    EXPECT_NE(CLoadMgr::getInstance()->GetAnimation("fire", "effect", again, false), nullptr);
    EXPECT_TRUE(fireIsLoaded());
}

TEST_F(CSmartResMgrTest, ResidentListSurvivesPassesUntilRemovePlist)
{
    CLoadMgr& loader = *CLoadMgr::getInstance();
    // The loader is given the path with "assets/" in front, while the reference list knows the
    // same plist as "ui/panel.plist".
    ASSERT_TRUE(loader.LoadPlist("assets/ui/panel.plist"));
    const PlistRef* ref = refs().findRef("ui/panel.plist");
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->count, 0);
    EXPECT_TRUE(ref->resident);

    // Ten idle times go by with a count of 0, so the resident flag alone holds the list through
    // both the normal and the forced pass.
    engine::Clock::advanceMs(10 * CSmartResMgr::kDefaultIdleTimeMs);
    refs().UpdatePlistRes(false);
    refs().UpdatePlistRes(true);
    ASSERT_NE(refs().findRef("ui/panel.plist"), nullptr);
    EXPECT_TRUE(engine::SpriteFrameCache::getInstance().getSpriteFrameByName("panel_000.png"));

    // RemovePlist takes away the flag but leaves the entry listed. The frames go with the next
    // pass that may release it, here a forced one that need not wait.
    EXPECT_TRUE(loader.RemovePlist("assets/ui/panel.plist"));
    EXPECT_FALSE(refs().findRef("ui/panel.plist")->resident);
    refs().UpdatePlistRes(true);
    EXPECT_EQ(refs().findRef("ui/panel.plist"), nullptr);
    EXPECT_FALSE(engine::SpriteFrameCache::getInstance().getSpriteFrameByName("panel_000.png"));
    EXPECT_FALSE(loader.RemovePlist("assets/ui/missing.plist"));
}

TEST_F(CSmartResMgrTest, ReferencesCountAndResidenceIsOnlyAFlag)
{
    // With the second argument true, the call creates the entry if needed and sets the flag
    // without counting. The count therefore goes 0, 1, 2 and stays at 2 after the last call, and
    // the matching DecPlistRef clears just the flag.
    refs().AddPlistRef("a", true);
    EXPECT_EQ(countOf("a"), 0);
    refs().AddPlistRef("a");
    refs().AddPlistRef("a");
    refs().AddPlistRef("a", true);
    EXPECT_EQ(countOf("a"), 2);
    EXPECT_TRUE(refs().findRef("a")->resident);
    refs().DecPlistRef("a", true);
    EXPECT_EQ(countOf("a"), 2);
    EXPECT_FALSE(refs().findRef("a")->resident);

    refs().AddPlistRef("b");
    EXPECT_EQ(countOf("b"), 1);
    EXPECT_FALSE(refs().findRef("b")->resident);

    // Every touch is a use.
    engine::Clock::advanceMs(5000);
    // A release renews lastUse as well, so idle time runs from the last release and not from the
    // last acquisition.
    refs().DecPlistRef("b");
    EXPECT_EQ(refs().findRef("b")->lastUse, engine::Clock::nowMs());
}

TEST_F(CSmartResMgrTest, UnbalancedReleasesLogAndNeverGoBelowZero)
{
    // One balanced pair leaves "once" listed at count 0. That separates the two messages: error 0
    // for a name not in the list, error 1 for a listed one with no reference left.
    refs().AddPlistRef("once");
    refs().DecPlistRef("once");
    struct Case {
        const char* name;
        bool resident;
        const char* logged; // null: nothing
    } cases[] = {
        {"unknown", false, "DecAnimationRef Error 0!"},
        {"unknown", true, nullptr},
        {"once", false, "DecAnimationRef Error 1!"},
    };
    for (const Case& c : cases) {
        engine::LogCapture log;
        refs().DecPlistRef(c.name, c.resident);
        if (c.logged)
            EXPECT_TRUE(log.contains(c.logged)) << c.name;
        else
            EXPECT_TRUE(log.lines().empty()) << c.name;
    }
    EXPECT_EQ(countOf("once"), 0);
    // A failed release must not create an entry for the unknown name.
    EXPECT_EQ(refs().findRef("unknown"), nullptr);
}

TEST_F(CSmartResMgrTest, LongListsReleaseUpTo31UnusedEntriesWhateverTheirAge)
{
    // Entries in all: one referenced, one resident, the others unreferenced.
    struct Case {
        // The total, with the held and the resident entry included, decides whether a list is
        // long. With 151 entries 149 are unreferenced, 31 go at once and 120 remain, while 150
        // entries with no idle time lose none.
        int entries;
        int64_t idleMs;
        int released;
    } cases[] = {
        {150, 0, 0},                                           // short list: only idle lists go
        {151, 0, 31},                                          // long list: no waiting
        {160, 0, 31},
        {20, CSmartResMgr::kDefaultIdleTimeMs, 0},             // idle exactly the idle time: stays
        {20, CSmartResMgr::kDefaultIdleTimeMs + 1, 18},
        {40, CSmartResMgr::kDefaultIdleTimeMs + 1, 31},
    };
    for (const Case& c : cases) {
        refs().Destroy();
        // Two places are left for "held" and "resident". A total of 20 thus has 18 releasable
        // entries, which all go, and a total of 40 has 38, of which the cap lets 31 go.
        addReleasedEntries(c.entries - 2);
        refs().AddPlistRef("held");
        refs().AddPlistRef("resident", true);
        engine::Clock::advanceMs(c.idleMs);
        engine::LogCapture log;
        refs().UpdatePlistRes(false);
        EXPECT_EQ(int(refs().getRefCount()), c.entries - c.released) << c.entries << " entries";
        // The logged size is the one before the release, so it must equal c.entries and not the
        // count left afterwards.
        char line[96];
        std::snprintf(line, sizeof line, "UpdatePlistRes: removing unused textureSize: %d~~~~~~~~num:%d", c.entries,
                      c.released);
        EXPECT_TRUE(log.contains(line)) << line;
        EXPECT_NE(refs().findRef("held"), nullptr);
        EXPECT_NE(refs().findRef("resident"), nullptr);
        if (c.released == CSmartResMgr::kMaxReleasesPerPass) {
            // Released in name order.
            EXPECT_EQ(refs().findRef("list000"), nullptr);
            EXPECT_NE(refs().findRef("list031"), nullptr);
        }
    }
}

TEST_F(CSmartResMgrTest, ForcedPassAndRemoveAllIgnoreTheIdleTime)
{
    addReleasedEntries(40);
    refs().AddPlistRef("held");
    refs().AddPlistRef("resident", true);
    // Forcing skips the idle time but not the cap: of 42 entries 31 go, leaving 9 unused ones,
    // "held" and "resident". RemoveAllPlistRes has no such cap and takes the resident entry too,
    // so just the referenced one is left.
    refs().UpdatePlistRes(true);
    EXPECT_EQ(refs().getRefCount(), 40u + 2 - 31);
    refs().RemoveAllPlistRes(false);
    EXPECT_EQ(refs().getRefCount(), 1u);
    EXPECT_NE(refs().findRef("held"), nullptr);
}

TEST_F(CSmartResMgrTest, PassesWaitForTheIntervalWhichResetAndTheSettingsMove)
{
    const int64_t created = engine::Clock::nowMs();
    EXPECT_EQ(refs().getLastReleaseTime(), created);

    frameAfter(CSmartResMgr::kDefaultReleaseIntervalMs - 1);
    EXPECT_EQ(refs().getLastReleaseTime(), created);
    // Reset comes 1 ms before a pass is due and starts the interval again. The next frame
    // therefore runs no pass, and one follows a full interval after the Reset.
    refs().Reset();
    frameAfter(1);
    EXPECT_EQ(refs().getLastReleaseTime(), created + CSmartResMgr::kDefaultReleaseIntervalMs - 1);
    frameAfter(CSmartResMgr::kDefaultReleaseIntervalMs - 1);
    EXPECT_EQ(refs().getLastReleaseTime(), engine::Clock::nowMs());

    // The argument counts seconds: no pass has run after 4999 ms, and one runs at 5000 ms.
    refs().setNextReleaseTime(5);
    frameAfter(4999);
    EXPECT_NE(refs().getLastReleaseTime(), engine::Clock::nowMs());
    frameAfter(1);
    EXPECT_EQ(refs().getLastReleaseTime(), engine::Clock::nowMs());

    // These two settings are in milliseconds. Even with an idle time of 0 an entry must be idle
    // for longer than that, so the pass in the same millisecond keeps all three.
    refs().SetResUpdateTime(1000);
    refs().SetAnimationDecTime(0);
    addReleasedEntries(3);
    refs().UpdatePlistRes(false);
    EXPECT_EQ(refs().getRefCount(), 3u) << "used in this very millisecond";
    frameAfter(999);
    EXPECT_EQ(refs().getRefCount(), 3u);
    frameAfter(1);
    EXPECT_EQ(refs().getRefCount(), 0u);
}

TEST_F(CSmartResMgrTest, PassDropsTexturesOnlyTheCacheHolds)
{
    // Touching the manager starts its interval before time advances. Created inside frameAfter,
    // after the clock had moved, it would count from that later moment and no pass would be due.
    refs();
    engine::Texture2D* kept = engine::TextureCache::getInstance().addImage("#ui/panel.png");
    ASSERT_NE(kept, nullptr);
    // This extra reference is what saves the panel texture. The fire texture has none beyond the
    // cache's own and is dropped, and the release at the end balances the retain.
    kept->retain();
    ASSERT_NE(engine::TextureCache::getInstance().addImage("#effect/fire.png"), nullptr);
    frameAfter(CSmartResMgr::kDefaultReleaseIntervalMs);
    EXPECT_EQ(engine::TextureCache::getInstance().getTextureForKey("#ui/panel.png"), kept);
    EXPECT_EQ(engine::TextureCache::getInstance().getTextureForKey("#effect/fire.png"), nullptr);
    kept->release();
}

TEST_F(CSmartResMgrTest, PrintListAndDestroy)
{
    refs().AddPlistRef("b");
    refs().AddPlistRef("a");
    engine::LogCapture log;
    refs().printList();
    // The entries are printed in name order, although "b" was added first.
    const std::vector<std::string> expected = {"**********CSmartResMgr::printList", "animation:a", "animation:b",
                                               "###########CSmartResMgr::printList"};
    EXPECT_EQ(log.lines(), expected);

    // Forgetting releases nothing.
    CLoadMgr::PlistName name{};
    ASSERT_NE(CLoadMgr::getInstance()->GetAnimation("fire", "effect", name, false), nullptr);
    refs().Destroy();
    EXPECT_EQ(refs().getRefCount(), 0u);
    EXPECT_TRUE(fireIsLoaded());
}

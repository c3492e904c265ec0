/*
 * Follows reference-counted objects from creation to deletion, mostly through counters that their
 * destructors raise. A new object starts with one reference; autorelease leaves it to the pool,
 * whose clear gives it up. The pool is shared by the tests, so those that use it drain it before
 * they end. The counters are locals, so the objects must be gone before their test returns.
 */
#include "engine/base/Ref.h"

#include <gtest/gtest.h>

using engine::AutoreleasePool;
using engine::Ref;

namespace {

// Raises the caller's counter when destroyed, so that counter has to outlive the object.
struct Counted : Ref {
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() override { ++*deaths; }
    int* deaths;
};

} // namespace

TEST(Ref, AutoreleasedObjectLivesUntilThePoolDrains)
{
    int deaths = 0;
    auto* object = new Counted(&deaths);
    object->autorelease();
    EXPECT_TRUE(AutoreleasePool::getInstance().contains(object));
    EXPECT_EQ(deaths, 0);
    AutoreleasePool::getInstance().clear();
    EXPECT_EQ(deaths, 1);
}

TEST(Ref, RetainedObjectSurvivesTheDrain)
{
    int deaths = 0;
    auto* object = new Counted(&deaths);
    object->autorelease();
    object->retain();
    AutoreleasePool::getInstance().clear();
    EXPECT_EQ(deaths, 0);
    // Creation and retain make 2 references; the drain took one.
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->release();
    EXPECT_EQ(deaths, 1);
}

TEST(Ref, ObjectAutoreleasedWhileDrainingWaitsForTheNextDrain)
{
    int deaths = 0;
    struct Chained : Ref {
        Chained(int* d, Ref* next) : deaths(d), next(next) {}
        // Puts next into the pool while the pool is being cleared, so the first clear ends with 1
        // death and the second with 2.
        ~Chained() override { ++*deaths; if (next) next->autorelease(); }
        int* deaths;
        Ref* next;
    };
    auto* second = new Counted(&deaths);
    (new Chained(&deaths, second))->autorelease();
    AutoreleasePool::getInstance().clear();
    EXPECT_EQ(deaths, 1);
    AutoreleasePool::getInstance().clear();
    EXPECT_EQ(deaths, 2);
}

TEST(Ref, TrackedObjectReportsItsDestruction)
{
    // Static, so the hook's lambda can reach it without a capture. The hook itself is global and
    // is taken out again at the end.
    static Ref* reported = nullptr;
    Ref::setTrackedDestroyHook([](Ref* r) { reported = r; });
    int deaths = 0;
    auto* untracked = new Counted(&deaths);
    untracked->release();
    EXPECT_EQ(reported, nullptr);
    auto* tracked = new Counted(&deaths);
    tracked->markScriptTracked();
    tracked->release();
    EXPECT_EQ(reported, tracked);
    Ref::setTrackedDestroyHook(nullptr);
}

TEST(Ref, ObjectsCarryDistinctIds)
{
    int deaths = 0;
    auto* a = new Counted(&deaths);
    auto* b = new Counted(&deaths);
    EXPECT_NE(a->getID(), b->getID());
    EXPECT_NE(a->getID(), 0u);
    a->release();
    b->release();
}

TEST(Ref, LiveObjectsAreCountedByTheirTypeUntilDestroyed)
{
    int deaths = 0;
    auto* a = new Counted(&deaths);
    auto* b = new Counted(&deaths);
    // The counts are shared by the whole program, so no other live object may carry type 7 or 9
    // here.
    EXPECT_EQ(Ref::liveObjectCount(7), 0u);
    a->setObjectType(7);
    b->setObjectType(7);
    EXPECT_EQ(Ref::liveObjectCount(7), 2u);
    // Tagged again: counted under the new type only.
    b->setObjectType(9);
    EXPECT_EQ(Ref::liveObjectCount(7), 1u);
    EXPECT_EQ(Ref::liveObjectCount(9), 1u);
    a->release();
    b->release();
    EXPECT_EQ(Ref::liveObjectCount(7), 0u);
    EXPECT_EQ(Ref::liveObjectCount(9), 0u);
    // Untagged and out-of-range types are not counted.
    auto* c = new Counted(&deaths);
    // The count is one past the last valid type, so the object keeps type 0.
    c->setObjectType(Ref::kObjectTypeCount);
    EXPECT_EQ(c->getObjectType(), 0);
    EXPECT_EQ(Ref::liveObjectCount(Ref::kObjectTypeCount), 0u);
    EXPECT_EQ(Ref::liveObjectCount(-1), 0u);
    c->release();
}

#include "engine/base/Ref.h"

#include <gtest/gtest.h>

using engine::AutoreleasePool;
using engine::Ref;

namespace {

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
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->release();
    EXPECT_EQ(deaths, 1);
}

TEST(Ref, ObjectAutoreleasedWhileDrainingWaitsForTheNextDrain)
{
    int deaths = 0;
    struct Chained : Ref {
        Chained(int* d, Ref* next) : deaths(d), next(next) {}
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

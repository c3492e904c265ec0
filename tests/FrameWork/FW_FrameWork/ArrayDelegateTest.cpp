/*
 * Checks who keeps an object alive when Lua code puts it into an ArrayDelegate. Item counts its
 * living instances, and clearing the autorelease pool drops the reference each new Item starts
 * with, so what survives is held by the array. The tests then end the array by release or by
 * garbage collection and expect the count to fall to 0.
 */
#include "ScriptFixture.h"

#include "FrameWork/FW_FrameWork/ArrayDelegate.h"
#include "bindings/binder/Binder.h"
#include "engine/base/Log.h"

namespace {

struct Item : engine::Ref {
    static inline int alive = 0;
    Item() { ++alive; }
    ~Item() override { --alive; }
    static Item* make()
    {
        auto* item = new Item();
        // Leaves the one initial reference to the pool: without another holder the item dies when
        // the pool is cleared.
        item->autorelease();
        return item;
    }
    unsigned references() const { return getReferenceCount(); }
};

class ArrayDelegateTest : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        // Clear the pool before resetting the counter, or items left over from earlier would lower
        // it below 0 later.
        engine::AutoreleasePool::getInstance().clear();
        Item::alive = 0;
        // The module name becomes part of the binding's function names, as in
        // 'lua_test_Item_references'.
        binder::Module m(L(), "test");
        m.cls<Item>("Item", binder::base<engine::Ref>).method("make", &Item::make).method("references", &Item::references);
    }
};

} // namespace

TEST_F(ArrayDelegateTest, HoldsAndRetainsEngineObjects)
{
    run("a = ArrayDelegate:new() first = Item:make() a:addObject(first) a:addObject(Item:make())");
    engine::AutoreleasePool::getInstance().clear();
    EXPECT_EQ(Item::alive, 2);
    EXPECT_TRUE(holds("a:count() == 2"));
    // One reference is left, the array's, and Lua gets back the very same userdata it put in.
    EXPECT_TRUE(holds("rawequal(a:objectAtIndex(0), first) and first:references() == 1"));
    EXPECT_TRUE(holds("tolua.type(a:objectAtIndex(1)) == 'Item'"));
}

TEST_F(ArrayDelegateTest, IndexOutOfRangeLogsAndGivesNil)
{
    run("a = ArrayDelegate:new() a:addObject(Item:make())");
    engine::LogCapture log;
    EXPECT_TRUE(holds("a:objectAtIndex(1) == nil and a:objectAtIndex(-1) == nil"));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"index out of range in getObjectAtIndex()",
                                                     "index out of range in getObjectAtIndex()"}));
}

TEST_F(ArrayDelegateTest, ReleaseDestroysTheWrapperOnceAndReleasesItsObjects)
{
    run("a = ArrayDelegate:new() a:addObject(Item:make())");
    engine::AutoreleasePool::getInstance().clear();
    EXPECT_EQ(Item::alive, 1);
    run("a:release()");
    EXPECT_EQ(Item::alive, 0);
    // The Lua variable outlives the native array, so a later call raises an error instead of
    // reaching freed memory.
    EXPECT_EQ(errorOf("a:count()"), "invalid 'cobj' in function 'lua_util_ArrayDelegate_count'");
    // The collector must not delete the wrapper a second time (the sanitizer build checks).
    run("a = nil collectgarbage() collectgarbage()");
}

TEST_F(ArrayDelegateTest, CollectedWrapperReleasesItsObjects)
{
    run("local a = ArrayDelegate:new() a:addObject(Item:make()) a = nil");
    engine::AutoreleasePool::getInstance().clear();
    EXPECT_EQ(Item::alive, 1);
    run("collectgarbage() collectgarbage()");
    EXPECT_EQ(Item::alive, 0);
}

TEST_F(ArrayDelegateTest, DestroyedObjectCannotBeAdded)
{
    run("gone = Item:make() a = ArrayDelegate:new()");
    engine::AutoreleasePool::getInstance().clear();
    // Holding an object in a Lua global does not retain it.
    EXPECT_EQ(Item::alive, 0);
    EXPECT_EQ(errorOf("gone:references()"), "invalid 'cobj' in function 'lua_test_Item_references'");
    EXPECT_EQ(errorOf("a:addObject(gone)"), "invalid arguments in function 'lua_util_ArrayDelegate_addObject'");
    EXPECT_TRUE(holds("a:count() == 0"));
}

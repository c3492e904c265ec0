/*
 * Pushes reference-counted C++ objects into Lua as tolua userdata and checks the link between the
 * two lifetimes. The fixture declares the script classes in a fresh VM and maps C++ types to them,
 * which must happen before an object is pushed. An object has one userdata while both exist;
 * destroying the object empties the userdata, and collecting the userdata leaves the object alone.
 * Since pushing takes no reference, the tests own their objects and end them with release().
 */
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptObjects.h"

#include <gtest/gtest.h>
#include <lua.hpp>
#include <tolua++.h>

namespace {

struct Node : engine::Ref {
    // Derived classes are counted too, because their constructors and destructors run those of
    // Node. The count is shared by all tests, so an object left unreleased in one would break the
    // checks for 0 in another.
    static inline int alive = 0;
    Node() { ++alive; }
    ~Node() override { --alive; }
};
struct Sprite : Node {};
struct Unregistered : Node {};

// An engine object whose Ref part does not start the object.
struct Other {
    virtual ~Other() = default;
    double payload = 1;
};
// Other has a vtable and a double, so the Ref part lies behind it, and a Ref pointer to a Mixed
// has a different address from the Mixed itself.
struct Mixed : Other, engine::Ref {};

void declare(lua_State* L, const char* name, const char* base)
{
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_usertype(L, name);
    // An empty base name declares a root class. No collector function is passed, so Lua's garbage
    // collection does not delete the C++ object.
    tolua_cclass(L, name, name, base, nullptr);
    tolua_endmodule(L);
}

class ScriptObjects : public testing::Test {
protected:
    void SetUp() override
    {
        // Node comes before Sprite because Sprite names it as its base.
        declare(L(), "Node", "");
        declare(L(), "Sprite", "Node");
        declare(L(), "Mixed", "");
        engine::registerScriptType(typeid(Node), "Node");
        engine::registerScriptType(typeid(Sprite), "Sprite");
        engine::registerScriptType(typeid(Mixed), "Mixed");
    }
    lua_State* L() { return stack.getLuaState(); }

    // The userdata block holds a pointer to the object. Reading it directly shows whether it has
    // been set to null.
    void* pointerInUserdata(int index) { return *static_cast<void**>(lua_touserdata(L(), index)); }

    engine::LuaStack stack;
};

} // namespace

TEST_F(ScriptObjects, OneUserdataPerObjectWhileItLives)
{
    auto* node = new Node();
    engine::pushObject(L(), node);
    engine::pushObject(L(), node);
    // Raw equality of userdata is identity, so both pushes must have produced the very same
    // userdata.
    EXPECT_TRUE(lua_rawequal(L(), -1, -2));
    EXPECT_TRUE(node->isScriptTracked());
    EXPECT_EQ(engine::toTrackedObject(L(), -1), node);
    node->release();
    lua_settop(L(), 0);
}

TEST_F(ScriptObjects, DestroyedObjectLeavesAnInvalidUserdata)
{
    auto* node = new Node();
    engine::pushObject(L(), node);
    // The global keeps the userdata alive, so it can be examined after its object is gone.
    lua_setglobal(L(), "held");
    // A single release destroys the node although Lua still holds its userdata.
    node->release();
    lua_getglobal(L(), "held");
    EXPECT_EQ(pointerInUserdata(-1), nullptr);
    EXPECT_EQ(tolua_tousertype(L(), -1, nullptr), nullptr);
    EXPECT_EQ(engine::toTrackedObject(L(), -1), nullptr);
    // An object that comes later, even at the same address, gets a userdata of its own.
    auto* next = new Node();
    engine::pushObject(L(), next);
    EXPECT_FALSE(lua_rawequal(L(), -1, -2));
    EXPECT_EQ(pointerInUserdata(-1), next);
    next->release();
    lua_settop(L(), 0);
}

TEST_F(ScriptObjects, CollectedUserdataIsReplacedOnTheNextPush)
{
    auto* node = new Node();
    engine::pushObject(L(), node);
    lua_pop(L(), 1);
    // Nothing but the tracking refers to the userdata now. Lua frees a userdata that has a
    // finalizer one collection after the finalizer ran, hence the second pass.
    lua_gc(L(), LUA_GCCOLLECT, 0);
    lua_gc(L(), LUA_GCCOLLECT, 0);
    engine::pushObject(L(), node);
    EXPECT_EQ(pointerInUserdata(-1), node);
    lua_setglobal(L(), "again");
    // The replacement must be tracked like the first userdata, so this release has to empty it as
    // well.
    node->release();
    lua_getglobal(L(), "again");
    EXPECT_EQ(pointerInUserdata(-1), nullptr);
    lua_settop(L(), 0);
}

TEST_F(ScriptObjects, PushedAsTheScriptClassOfTheDynamicType)
{
    Node* sprite = new Sprite();
    // This class is not registered, so the push has to fall back to its base class Node.
    Node* unregistered = new Unregistered();
    engine::pushObject(L(), sprite);
    EXPECT_STREQ(tolua_typename(L(), -1), "Sprite");
    lua_pop(L(), 1);
    engine::pushObject(L(), unregistered);
    EXPECT_STREQ(tolua_typename(L(), -1), "Node");
    sprite->release();
    unregistered->release();
    lua_settop(L(), 0);
}

TEST_F(ScriptObjects, ObjectWhoseRefPartIsNotFirstIsStoredAsItsClassAndStillTracked)
{
    auto* mixed = new Mixed();
    engine::Ref* asRef = mixed;
    ASSERT_NE(static_cast<void*>(asRef), static_cast<void*>(mixed));
    engine::pushObject(L(), asRef);
    // Bindings cast the stored pointer to the class, so it must be the address of the whole Mixed;
    // toTrackedObject still has to find the way back to the Ref part.
    EXPECT_EQ(pointerInUserdata(-1), static_cast<void*>(mixed));
    EXPECT_EQ(engine::toTrackedObject(L(), -1), asRef);
    lua_setglobal(L(), "mixed");
    mixed->release();
    lua_getglobal(L(), "mixed");
    EXPECT_EQ(pointerInUserdata(-1), nullptr);
    lua_settop(L(), 0);
}

TEST_F(ScriptObjects, ObjectDestroyedWhileACoroutineRuns)
{
    auto* node = new Node();
    engine::pushObject(L(), node);
    lua_setglobal(L(), "held");
    lua_pushlightuserdata(L(), node);
    lua_pushcclosure(
        L(),
        [](lua_State* co) {
            static_cast<Node*>(lua_touserdata(co, lua_upvalueindex(1)))->release();
            return 0;
        },
        1);
    lua_setglobal(L(), "destroy");
    // The coroutine holds the userdata in a local while destroy() releases the node. The emptied
    // userdata still has its class, so the comparison is true and arrives as 1.
    EXPECT_EQ(stack.executeString("local co = coroutine.create(function() local x = held destroy() "
                                  "return tolua.type(x) end) local ok, t = coroutine.resume(co) "
                                  "return ok and t == 'Node'"),
              1);
    EXPECT_EQ(Node::alive, 0);
    lua_getglobal(L(), "held");
    EXPECT_EQ(pointerInUserdata(-1), nullptr);
    lua_settop(L(), 0);
}

TEST_F(ScriptObjects, UnknownClassesAndNullPushNil)
{
    engine::LogCapture log;
    engine::pushTrackedObject(L(), nullptr, nullptr, "Node");
    EXPECT_TRUE(lua_isnil(L(), -1));
    auto* node = new Node();
    // An unknown class pushes nil and logs, while the null object above pushes nil silently. Each
    // call leaves exactly one value, which makes three in the end.
    engine::pushTrackedObject(L(), node, node, "NoSuchClass");
    EXPECT_TRUE(lua_isnil(L(), -1));
    engine::pushUnownedObject(L(), node, "NoSuchClass");
    EXPECT_TRUE(lua_isnil(L(), -1));
    EXPECT_EQ(log.count("no script class 'NoSuchClass'"), 2u);
    EXPECT_EQ(lua_gettop(L()), 3);
    lua_pushnumber(L(), 4);
    EXPECT_EQ(engine::toTrackedObject(L(), -1), nullptr);
    node->release();
    lua_settop(L(), 0);
}

TEST(ScriptObjectsLifetime, ObjectOutlivingTheVmIsDestroyedSafely)
{
    auto* node = new Node();
    {
        engine::LuaStack stack;
        declare(stack.getLuaState(), "Node", "");
        engine::registerScriptType(typeid(Node), "Node");
        engine::pushObject(stack.getLuaState(), node);
        lua_setglobal(stack.getLuaState(), "held");
    }
    // The VM has been closed by now, so destroying the node must not try to empty a userdata in
    // it.
    node->release();
    EXPECT_EQ(Node::alive, 0);
}

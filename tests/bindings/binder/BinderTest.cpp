/*
 * Tests how the binder exposes C++ classes to Lua. Small sample classes are registered as module
 * "test" in a new Lua state for each test, and the tests then run short Lua snippets through
 * holds, which checks for true, or errorOf, which returns the error raised. Static counts of
 * living objects show who deletes what. The binding error flag and text are shared by the whole
 * program, as are the autorelease pool and the object behind Counter::shared, so SetUp clears what
 * an earlier test left and tests must give back any reference they take.
 */
#include "bindings/binder/Binder.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/script/BindingErrors.h"
#include "engine/script/LuaStack.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// An engine object, so its lifetime follows its reference count and not the script collector. Both
// add methods return the new total, which lets a script check the state and the result at once.
struct Counter : engine::Ref {
    static inline int alive = 0;
    Counter() { ++alive; }
    ~Counter() override { --alive; }
    int addOne(int n) { return value += n; }
    int addTwo(int a, int b) { return value += a + b; }
    int get() const { return value; }
    static Counter* shared()
    {
        // Made on first use and kept for the rest of the program with a single reference. Tests
        // rely on its value staying 100, so they must not add to it successfully.
        static Counter* instance = [] {
            auto* c = new Counter();
            c->value = 100;
            return c;
        }();
        return instance;
    }
    static Counter* makeSpecial();
    static Counter* none() { return nullptr; }
    int value = 0;
};

// Has no constructor in the script module, so scripts get one only through Counter::makeSpecial.
struct Special : Counter {
    int twice() const { return value * 2; }
};

// Defined here because Special has to be complete first. The declared result is a Counter although
// the object is a Special, which is what the test of derived classes needs.
Counter* Counter::makeSpecial()
{
    auto* s = new Special();
    s->value = 21;
    // Hands the first reference to the pool, so the object goes at the next drain unless something
    // retains it.
    s->autorelease();
    return s;
}

// Not an engine object: owned by the script collector when the script creates it.
struct Plain {
    static inline int alive = 0;
    explicit Plain(int v) : v(v) { ++alive; }
    // Copies count as well; otherwise the destructor of a copy would bring the count below the
    // true number.
    Plain(const Plain& o) : v(o.v) { ++alive; }
    ~Plain() { --alive; }
    int get() const { return v; }
    int v;
};

// Static functions that each try out a parameter or result type, so a failing conversion points to
// a single type.
struct Values {
    static engine::Vec2 move(engine::Vec2 p, const engine::Vec2& by) { return p + by; }
    static float area(engine::Size s) { return s.width * s.height; }
    static engine::Rect grow(engine::Rect r, float by)
    {
        return {r.origin.x - by, r.origin.y - by, r.size.width + 2 * by, r.size.height + 2 * by};
    }
    static engine::Color4B opaque(engine::Color3B c) { return {c.r, c.g, c.b, 255}; }
    static float alpha(engine::Color4F c) { return c.a; }
    static int echoInt(int v) { return v; }
    static unsigned echoUnsigned(unsigned v) { return v; }
    static uint8_t echoByte(uint8_t v) { return v; }
    static std::string show64(int64_t v) { return std::to_string(v); }
    static std::string showU64(uint64_t v) { return std::to_string(v); }
    static int64_t echo64(int64_t v) { return v; }
    static bool negate(bool b) { return !b; }
    static size_t length(const std::string& s) { return s.size(); }
    static const char* none() { return nullptr; }
    static int sum(const std::vector<int>& values)
    {
        int total = 0;
        for (int v : values)
            total += v;
        return total;
    }
    static std::vector<std::string> split(std::string_view text)
    {
        std::vector<std::string> parts;
        for (char c : text)
            parts.emplace_back(1, c);
        return parts;
    }
    static bool divide(int a, int b, int& quotient, int& remainder)
    {
        if (b == 0)
            return false;
        // Set only when the division is possible. With b == 0 both references keep the values they
        // came in with.
        quotient = a / b;
        remainder = a % b;
        return true;
    }
    // The entry value of `count` is a capacity; on return it is the number written.
    static void fill(int& count, std::vector<int>& out)
    {
        out.clear();
        // Stops at four values whatever the capacity: a count of 9 gives 0, 10, 20, 30 and comes
        // back as 4.
        for (int i = 0; i < count && i < 4; ++i)
            out.push_back(i * 10);
        count = static_cast<int>(out.size());
    }
    static int counterValue(Counter* c) { return c ? c->get() : -1; }
    static int counterRef(const Counter& c) { return c.get(); }
    // Takes the engine base class, which this module does not register, so the binder cannot find
    // the argument by class name.
    static unsigned referenceCount(engine::Ref* r) { return r ? r->getReferenceCount() : 0; }
    static Plain makePlain(int v) { return Plain(v); }
    static void throwing() { throw std::runtime_error("bad"); }
};

class Binder : public testing::Test {
protected:
    void SetUp() override
    {
        // Drained before the counts are zeroed. An object left in the pool by an earlier test
        // would otherwise be destroyed later and take the count below zero.
        engine::AutoreleasePool::getInstance().clear();
        Counter::alive = 0;
        Plain::alive = 0;
        engine::clearBindingErrorFlag();
        binder::Module m(L(), "test");
        // The two forms of add share one script name and differ in their number of arguments.
        m.cls<Counter>("Counter")
            .ctor<>()
            .method("add", binder::overloads(&Counter::addOne, &Counter::addTwo))
            .method("get", &Counter::get)
            .method("shared", &Counter::shared)
            .method("makeSpecial", &Counter::makeSpecial)
            .method("none", &Counter::none);
        m.cls<Special>("Special", binder::base<Counter>).method("twice", &Special::twice);
        // Besides the collector, a script may delete a Plain itself through the method named
        // "release".
        m.cls<Plain>("Plain").ctor<int>().method("get", &Plain::get).deleter("release");
        m.cls<Values>("Values")
            .method("move", &Values::move)
            .method("area", &Values::area)
            .method("grow", &Values::grow)
            .method("opaque", &Values::opaque)
            .method("alpha", &Values::alpha)
            .method("echoInt", &Values::echoInt)
            .method("echoUnsigned", &Values::echoUnsigned)
            .method("echoByte", &Values::echoByte)
            .method("show64", &Values::show64)
            .method("showU64", &Values::showU64)
            .method("echo64", &Values::echo64)
            .method("negate", &Values::negate)
            .method("length", &Values::length)
            .method("none", &Values::none)
            .method("sum", &Values::sum)
            .method("split", &Values::split)
            .method("divide", &Values::divide)
            .method("fill", &Values::fill)
            .method("counterValue", &Values::counterValue)
            .method("counterRef", &Values::counterRef)
            .method("referenceCount", &Values::referenceCount)
            .method("makePlain", &Values::makePlain)
            .method("throwing", &Values::throwing);
    }

    lua_State* L() { return stack.getLuaState(); }

    // Runs `code` as the chunk "test.lua"; true when it returns true.
    bool holds(const std::string& code)
    {
        // A snippet that fails to compile or raises an error does not give 1 either, so it counts
        // as false.
        return stack.executeString("return " + code, "@test.lua") == 1;
    }

    // The error message a single statement raises (empty when it raises none).
    std::string errorOf(const std::string& statement)
    {
        // The statement stays on the first line of the chunk, which is why the expected texts say
        // "test.lua:1:". The @ makes Lua treat the chunk name as a file name.
        stack.executeString("local ok, e = pcall(function() " + statement + " end) err = not ok and e or ''",
                            "@test.lua");
        lua_getglobal(L(), "err");
        // The text is copied before the pop. An error value that is no string is given a text of
        // its own, so that it cannot pass for "no error".
        std::string message = lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "(not a string)";
        lua_pop(L(), 1);
        return message;
    }

    engine::LuaStack stack;
};

} // namespace

TEST_F(Binder, ValuesConvertByParameterType)
{
    // Numbers are cut down to the width of the parameter: 300 as a byte is 300 - 256 = 44, 257
    // becomes 1, and 4294967295 as an int is -1. Fractions are dropped towards zero, and missing
    // table fields read as 0. The large 64-bit values are passed as text because a Lua number is a
    // double here and cannot hold 9007199254740993, which is 2^53 + 1.
    const char* cases[] = {
        "Values:move({x = 1, y = 2}, {x = 3.5, y = -4}).x == 4.5",
        "Values:move({x = 1, y = 2}, {x = 3.5, y = -4}).y == -2",
        "Values:move({}, {y = 1}).x == 0",
        "Values:area({width = 3, height = 4}) == 12",
        "(function() local r = Values:grow({x = 1, y = 2, width = 3, height = 4}, 1) "
        "return r.x == 0 and r.y == 1 and r.width == 5 and r.height == 6 end)()",
        "(function() local c = Values:opaque({r = 1, g = 2, b = 300}) "
        "return c.r == 1 and c.g == 2 and c.b == 44 and c.a == 255 end)()",
        "Values:alpha({r = 1, g = 1, b = 1, a = 0.5}) == 0.5",
        "Values:echoInt(-2.7) == -2",
        "Values:echoInt(4294967295) == -1",
        "Values:echoInt('12') == 12",
        "Values:echoUnsigned(-1) == 4294967295",
        "Values:echoByte(257) == 1",
        "Values:echoInt(1e300) == -1",
        "Values:echoInt(0/0) == 0",
        "Values:show64('9007199254740993') == '9007199254740993'",
        "Values:show64('-9223372036854775808') == '-9223372036854775808'",
        "Values:showU64('18446744073709551615') == '18446744073709551615'",
        "Values:show64(-5) == '-5'",
        "Values:show64(2^40) == '1099511627776'",
        "Values:echo64(2^40 + 1) == 2^40 + 1",
        "Values:negate(false) == true",
        "Values:negate(nil) == true",
        "Values:length('abc') == 3",
        "Values:length(1234) == 4",
        "Values:length('a\\0b') == 3",
        "Values:none() == nil",
        "Values:sum({1, 2, 3, 4}) == 10",
        "Values:sum({}) == 0",
        "table.concat(Values:split('abc'), ',') == 'a,b,c'",
    };
    for (const char* c : cases)
        EXPECT_TRUE(holds(c)) << c;
    // None of these conversions, odd as some are, may count as a binding error.
    EXPECT_EQ(engine::bindingErrorFlag(), 0);
}

TEST_F(Binder, OutParametersComeBackAfterTheResultInParameterOrder)
{
    // 17 / 5 gives 3 with remainder 2. The zeros passed in only fill the places of the out
    // parameters.
    EXPECT_TRUE(holds("(function() local ok, q, r = Values:divide(17, 5, 0, 0) "
                      "return ok == true and q == 3 and r == 2 end)()"));
    // Division by zero leaves the out parameters alone, so the 7 comes back as it was, and the
    // nil, read as 0, comes back as 0.
    EXPECT_TRUE(holds("(function() local ok, q, r = Values:divide(1, 0, 7, nil) "
                      "return ok == false and q == 7 and r == 0 end)()"));
    // The entry value is read (a capacity here); the array comes back as a table.
    EXPECT_TRUE(holds("(function() local n, t = Values:fill(2, nil) "
                      "return n == 2 and #t == 2 and t[1] == 0 and t[2] == 10 end)()"));
    // fill returns nothing itself, so the script gets just the two out parameters: the count and
    // the table.
    EXPECT_TRUE(holds("select('#', Values:fill(9, {})) == 2"));
}

TEST_F(Binder, OverloadsAreChosenByArgumentCount)
{
    // One argument picks addOne and leaves 5, then two pick addTwo, which gives 5 + 2 + 3 = 10.
    EXPECT_TRUE(holds("(function() local c = Counter:new() c:add(5) return c:add(2, 3) == 10 end)()"));
}

TEST_F(Binder, DerivedClassAnswersItsBaseClassMethods)
{
    // The script sees the object's real class, not the declared Counter. 21 doubled is 42, and the
    // inherited add gives 21 + 1 = 22.
    EXPECT_TRUE(holds("(function() local s = Counter:makeSpecial() "
                      "return tolua.type(s) == 'Special' and s:twice() == 42 and s:add(1) == 22 end)()"));
    EXPECT_EQ(engine::bindingErrorFlag(), 0);
}

TEST_F(Binder, ObjectsArePushedOncePerObjectAndNilForNull)
{
    // The same native pointer has to give the same Lua object, or scripts could not compare
    // objects or use them as table keys.
    EXPECT_TRUE(holds("rawequal(Counter:shared(), Counter:shared())"));
    EXPECT_TRUE(holds("Counter:shared():get() == 100"));
    EXPECT_TRUE(holds("Counter:none() == nil"));
    EXPECT_TRUE(holds("Values:counterValue(Counter:shared()) == 100"));
    // Null and nil match in both directions: none() arrives as nil, and nil reaches a pointer
    // parameter as null, for which counterValue answers -1.
    EXPECT_TRUE(holds("Values:counterValue(nil) == -1"));
    EXPECT_TRUE(holds("Values:counterValue(Counter:makeSpecial()) == 21"));
    EXPECT_TRUE(holds("Values:counterRef(Counter:shared()) == 100"));
}

TEST_F(Binder, EngineObjectParameterWithoutScriptClassIsFoundByTracking)
{
    Counter::shared()->retain();
    // The shared object's own reference and the one just taken make 2. This also shows that
    // passing an object to a function leaves no extra reference behind.
    EXPECT_TRUE(holds("Values:referenceCount(Counter:shared()) == 2"));
    Counter::shared()->release();
    // A Plain is not an engine object, so it is refused instead of being read as one.
    EXPECT_EQ(errorOf("Values:referenceCount(Plain:new(1))"),
              "invalid arguments in function 'lua_test_Values_referenceCount'");
}

TEST_F(Binder, NewEngineObjectIsAutoreleasedAndTracked)
{
    ASSERT_TRUE(holds("(function() kept = Counter:new() kept:add(3) return true end)()"));
    EXPECT_EQ(Counter::alive, 1);
    // The pool held the only reference, so draining it deletes the object although the script
    // still has it in a global.
    engine::AutoreleasePool::getInstance().clear();
    EXPECT_EQ(Counter::alive, 0);
    // The handle that is left behind raises an error instead of calling into freed memory.
    EXPECT_EQ(errorOf("kept:add(1)"), "invalid 'cobj' in function 'lua_test_Counter_add'");
    EXPECT_EQ(engine::bindingErrorText(), "test.lua:1: invalid 'cobj' in function 'lua_test_Counter_add'");
}

TEST_F(Binder, ObjectRetainedByNativeCodeOutlivesTheDrain)
{
    stack.executeString("made = Counter:new()");
    lua_getglobal(L(), "made");
    auto* made = static_cast<Counter*>(tolua_tousertype(L(), -1, nullptr));
    lua_pop(L(), 1);
    // The object now has two references. The drain takes one, so the script can go on using it,
    // and the release below takes the last and deletes it.
    made->retain();
    engine::AutoreleasePool::getInstance().clear();
    EXPECT_TRUE(holds("made:add(4) == 4"));
    made->release();
    EXPECT_EQ(errorOf("made:get()"), "invalid 'cobj' in function 'lua_test_Counter_get'");
}

TEST_F(Binder, ScriptOwnedObjectIsDeletedOnceByTheCollectorOrByItsDeleter)
{
    // Collecting twice also catches objects that become free only after the first pass has run its
    // finalizers.
    stack.executeString("local p = Plain:new(7) assert(p:get() == 7) p = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(Plain::alive, 0);
    // An explicit release deletes at once, without waiting for the collector.
    stack.executeString("q = Plain:new(8) q:release()");
    EXPECT_EQ(Plain::alive, 0);
    EXPECT_EQ(errorOf("q:get()"), "invalid 'cobj' in function 'lua_test_Plain_get'");
    EXPECT_EQ(errorOf("q:release()"), "invalid 'cobj' in function 'lua_test_Plain_release'");
    // The collector now meets the handle of an object that is already deleted. A second delete
    // would bring the count to -1.
    stack.executeString("q = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(Plain::alive, 0);
}

TEST_F(Binder, ClassReturnedByValueIsACopyTheCollectorDeletes)
{
    EXPECT_TRUE(holds("Values:makePlain(5):get() == 5"));
    // The C++ temporary is gone by the time the call returns, so what the script used was a copy
    // that belongs to the collector. A count of 0 shows that both were destroyed.
    stack.executeString("collectgarbage() collectgarbage()");
    EXPECT_EQ(Plain::alive, 0);
}

TEST_F(Binder, ErrorTextsNameModuleClassAndMethod)
{
    // raised is what the script's pcall receives, while stored is the text the engine keeps, which
    // adds the script position and, for a wrong object, what was found and expected.
    struct Case {
        const char* statement;
        const char* raised;
        const char* stored;
    };
    // A wrong object, a nil object, a wrong argument count, an unusable argument and a C++
    // exception each have their own wording. The count texts for overloads and constructors end
    // with a space before the line break, the one for a plain method does not. A single bad
    // element refuses a whole array, and a reference parameter refuses nil where a pointer accepts
    // it.
    const Case cases[] = {
        {"Counter.add(5, 1)", "#ferror in function 'lua_test_Counter_add'.",
         "test.lua:1: error in function 'lua_test_Counter_add'. :argument #1 is 'number'; 'Counter' expected.\n"},
        {"Counter.get(Plain:new(1))", "#ferror in function 'lua_test_Counter_get'.",
         "test.lua:1: error in function 'lua_test_Counter_get'. :argument #1 is 'Plain'; 'Counter' expected.\n"},
        {"Special.twice(Counter:shared())", "#ferror in function 'lua_test_Special_twice'.",
         "test.lua:1: error in function 'lua_test_Special_twice'. :argument #1 is 'Counter'; 'Special' expected.\n"},
        {"Values.area({width = 1, height = 1})", "#ferror in function 'lua_test_Values_area'.",
         "test.lua:1: error in function 'lua_test_Values_area'. :argument #1 is 'table'; 'Values' expected.\n"},
        {"Counter.get(nil)", "invalid 'cobj' in function 'lua_test_Counter_get'",
         "test.lua:1: invalid 'cobj' in function 'lua_test_Counter_get'"},
        {"Counter:shared():add(1, 2, 3)", "Counter:add has wrong number of arguments: 3, was expecting 1 \n",
         "test.lua:1: Counter:add has wrong number of arguments: 3, was expecting 1 \n"},
        {"Values:area()", "Values:area has wrong number of arguments: 0, was expecting 1\n",
         "test.lua:1: Values:area has wrong number of arguments: 0, was expecting 1\n"},
        {"Plain:new()", "Plain:new has wrong number of arguments: 0, was expecting 1 \n",
         "test.lua:1: Plain:new has wrong number of arguments: 0, was expecting 1 \n"},
        {"Counter:shared():add('x')", "invalid arguments in function 'lua_test_Counter_add'",
         "test.lua:1: invalid arguments in function 'lua_test_Counter_add'"},
        {"Values:negate(1)", "invalid arguments in function 'lua_test_Values_negate'",
         "test.lua:1: invalid arguments in function 'lua_test_Values_negate'"},
        {"Values:counterValue(Plain:new(1))", "invalid arguments in function 'lua_test_Values_counterValue'",
         "test.lua:1: invalid arguments in function 'lua_test_Values_counterValue'"},
        {"Values:counterRef(nil)", "invalid arguments in function 'lua_test_Values_counterRef'",
         "test.lua:1: invalid arguments in function 'lua_test_Values_counterRef'"},
        {"Values:sum({1, 'x'})", "invalid arguments in function 'lua_test_Values_sum'",
         "test.lua:1: invalid arguments in function 'lua_test_Values_sum'"},
        {"Values:throwing()", "exception in function 'lua_test_Values_throwing': bad",
         "test.lua:1: exception in function 'lua_test_Values_throwing': bad"},
    };
    for (const Case& c : cases) {
        // Cleared for every case, since a flag left set by the one before would hide a missing
        // report.
        engine::clearBindingErrorFlag();
        EXPECT_EQ(errorOf(c.statement), c.raised) << c.statement;
        // The flag and the text have to be set even though errorOf catches the error inside the
        // script.
        EXPECT_EQ(engine::bindingErrorFlag(), 1) << c.statement;
        EXPECT_EQ(engine::bindingErrorText(), c.stored) << c.statement;
    }
}

TEST_F(Binder, ErrorWithoutScriptPositionIsStoredWithoutIt)
{
    // Called straight from native code: no script line to name.
    lua_getglobal(L(), "Counter");
    // The class table stays on the stack below the function; the number takes the place of the
    // object, as in a call with a dot.
    lua_getfield(L(), -1, "get");
    lua_pushnumber(L(), 1);
    EXPECT_NE(lua_pcall(L(), 1, 0, 0), 0);
    EXPECT_STREQ(lua_tostring(L(), -1), "#ferror in function 'lua_test_Counter_get'.");
    // The same text as for a call from a script, but without the "test.lua:1:" in front.
    EXPECT_EQ(engine::bindingErrorText(),
              "error in function 'lua_test_Counter_get'. :argument #1 is 'number'; 'Counter' expected.\n");
    // Removes the class table and the error message that the failed call left.
    lua_settop(L(), 0);
}

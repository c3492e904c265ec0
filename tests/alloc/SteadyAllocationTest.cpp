// Paths that run for every frame or every message must allocate nothing once warm. This program
// counts every heap allocation with its own operator new (no other test program is affected).

#include "FrameWork/FW_FrameWork/CLuaErrorUtil.h"
#include "FrameWork/net/CNetManager.h"
#include "FrameWork/net/MsgCoder.h"
#include "FrameWork/net/MsgDecoder.h"
#include "bindings/ScriptModules.h"
#include "engine/base/Ref.h"
#include "engine/script/LuaEngine.h"
#include "support/LoopbackPeer.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// Atomic because operator new may be called from any thread. Relaxed order is enough, as nothing
// but the count itself is read through it.
std::atomic<uint64_t> g_allocations{0};

void* countedAllocation(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, while operator new has to
    // return a valid pointer even for size zero.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// The address sanitizer keeps no freed memory for reuse, on purpose.
bool countingIsMeaningful()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

constexpr uint16_t kProtocol = 3001;

// A movement-sized message: an id, two coordinates and a name longer than a short string.
std::string movement(int i)
{
    // The coder is a shared instance, so its bytes are copied into a string of their own before
    // another message is built in it.
    MsgCoder* coder = MsgCoder::GetInstance();
    coder->Reset();
    coder->PushInt(100000 + i);
    coder->PushInt(1234);
    coder->PushInt(567);
    coder->PushString("a wolf of the northern woods");
    uint32_t length = 0;
    const char* bytes = coder->ToBinary(kProtocol, 0, length);
    return std::string(bytes, length);
}

class SteadyAllocationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp before the engine is used, but TearDown still runs and has to work
        // without that setup.
        if (!countingIsMeaningful())
            GTEST_SKIP() << "the sanitizer's allocator reuses nothing";
        engine::LuaStack* stack = engine::LuaEngine::getInstance()->getLuaStack();
        registerScriptModules(stack->getLuaState());
        CLuaErrorUtil::instance()->init();
    }
    // The manager may still hold the script callback, so it goes first, then the objects waiting
    // in the pool, and the Lua state last.
    void TearDown() override
    {
        CNetManager::purgeCNetManagerInstance();
        engine::AutoreleasePool::getInstance().clear();
        engine::LuaEngine::destroyInstance();
    }
};

} // namespace

// Replacing these counts allocations in the whole program, libraries included. Every form of
// delete below has to end in free, because the memory comes from malloc. What a library takes from
// malloc directly is not counted.
void* operator new(std::size_t size) { return countedAllocation(size); }
void* operator new[](std::size_t size) { return countedAllocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

TEST_F(SteadyAllocationTest, ThePumpAllocatesNothingOnceWarm)
{
    // The handler pops the fields in the order movement pushed them and counts a message only if
    // its name arrived, so the count also shows that decoding worked.
    engine::LuaEngine::getInstance()->executeString(R"(
        handled = 0
        CNetManager:Instance():SetMsgCallBack(CLuaFunction:create(function(d)
          local id, x, y, name = d:PopInt(), d:PopInt(), d:PopInt(), d:PopString()
          if #name > 0 then handled = handled + 1 end
        end))
    )");
    CNetManager* net = CNetManager::Instance();
    net->logOpen(0);
    net->PushUnBreakMsg(kProtocol);
    sockettest::LoopbackListener listener;
    ASSERT_EQ(net->Connect("127.0.0.1", listener.port()), 0);
    sockettest::Peer server(listener.accept());
    ASSERT_TRUE(server.ok());
    // Five messages joined into one string, built before counting starts so that the string itself
    // costs nothing later.
    std::string perFrame;
    for (int i = 0; i < 5; ++i)
        perFrame += movement(i);
    auto frame = [net] {
        net->ReceiveMsg();
        engine::AutoreleasePool::getInstance().clear();
    };
    lua_State* L = engine::LuaEngine::getInstance()->getLuaStack()->getLuaState();
    // Reads the script's counter and pops it again, which keeps the Lua stack level over many
    // calls.
    auto handled = [L] {
        lua_getglobal(L, "handled");
        const int count = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return count;
    };
    // A frame's five messages arrive whole before it runs, so each frame dispatches all five.
    auto runFrames = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            const int before = handled();
            server.send(perFrame);
            // Data may need more than one pump to arrive, so the frame repeats until all five
            // messages are handled. The deadline keeps a lost message from hanging the test; the
            // total at the end then comes out too low.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (handled() < before + 5 && std::chrono::steady_clock::now() < deadline)
                frame();
        }
    };
    // The warm-up lets buffers and caches grow to their working size before the count is taken.
    runFrames(20);
    const int handledWarm = handled();
    const uint64_t before = g_allocations.load();
    runFrames(50);
    // The difference is taken before any EXPECT runs, since the test library may allocate as well.
    const uint64_t allocations = g_allocations.load() - before;
    // 50 frames of 5 messages make 250, which rules out that nothing was allocated merely because
    // nothing was dispatched.
    EXPECT_EQ(handled() - handledWarm, 250);
    EXPECT_EQ(allocations, 0u);
}

TEST_F(SteadyAllocationTest, EncodingAndDecodingAllocateNothingOnceWarm)
{
    // Built outside the loop because movement returns a new string, which allocates.
    const std::string message = movement(7);
    const std::string reply = "a reply longer than a short string";
    auto roundTrip = [&] {
        std::string_view name;
        int64_t sum = 0;
        for (int i = 0; i < 5; ++i) {
            uint32_t length = 0;
            MsgCoder* coder = MsgCoder::GetInstance();
            coder->Reset();
            coder->PushInt(i);
            coder->PushString(reply);
            sum += coder->ToBinary(kProtocol, 0, length) != nullptr;
            MsgDecoder* decoder = MsgDecoder::create();
            decoder->Decode(message.data(), message.size());
            // C++ leaves the order of the three calls open, but the sum is the same in any order.
            sum += decoder->PopInt() + decoder->PopInt() + decoder->PopInt();
            name = decoder->PopStringView();
        }
        engine::AutoreleasePool::getInstance().clear();
        // Only the size of the view is used here, because the text it points to may be gone once
        // the pool is drained.
        return sum + int64_t(name.size());
    };
    for (int i = 0; i < 10; ++i)
        roundTrip();
    const uint64_t before = g_allocations.load();
    int64_t checks = 0;
    for (int i = 0; i < 100; ++i)
        checks += roundTrip();
    EXPECT_EQ(g_allocations.load() - before, 0u);
    // A decoded message adds 100007 + 1234 + 567, so a total above zero shows that the rounds did
    // work.
    EXPECT_GT(checks, 0);
}

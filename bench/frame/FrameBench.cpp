// Allocations per frame, counted by the replaced global operator new, beside the frame time: the
// steady state of a per-frame path allocates nothing (the GL driver's own allocations are made
// with malloc and are not counted). The reference is zero allocations.

#include "FrameWork/FW_FrameWork/CLuaErrorUtil.h"
#include "FrameWork/net/CNetManager.h"
#include "bench/support/AllocationCounter.h"
#include "bench/support/BenchStage.h"
#include "bindings/ScriptModules.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/script/LuaEngine.h"
#include "platform/desktop/host/GameHost.h"
#include "support/LoopbackPeer.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void reportPerFrame(benchmark::State& state, uint64_t allocations, uint64_t frames, double seconds)
{
    state.counters["allocs_per_frame"] = frames ? double(allocations) / double(frames) : 0;
    state.counters["frame_us"] = frames ? seconds * 1e6 / double(frames) : 0;
}

// ---- the message pump

constexpr uint16_t kProtocol = 3001;
constexpr int kMessagesPerFrame = 5;

// The pump with a script message handler that reads every value, connected to a loopback peer.
class PumpStage {
public:
    PumpStage()
    {
        engine::LuaStack* stack = engine::LuaEngine::getInstance()->getLuaStack();
        registerScriptModules(stack->getLuaState());
        CLuaErrorUtil::instance()->init();
        stack->executeString(R"(
            CNetManager:Instance():SetMsgCallBack(CLuaFunction:create(function(d)
              local id, x, y, name = d:PopInt(), d:PopInt(), d:PopInt(), d:PopString()
            end))
        )");
        net = CNetManager::Instance();
        net->logOpen(0);
        net->PushUnBreakMsg(kProtocol);
        net->setStepNum(kMessagesPerFrame);
        if (net->Connect("127.0.0.1", _listener.port()) != 0)
            return;
        _peer = std::make_unique<sockettest::Peer>(_listener.accept());
        for (int i = 0; i < 2000 && _peer->ok() && net->GetConnectState() != 1; ++i)
            frame();
    }
    ~PumpStage()
    {
        _peer.reset();
        CNetManager::purgeCNetManagerInstance();
        engine::AutoreleasePool::getInstance().clear();
        engine::LuaEngine::destroyInstance();
    }

    bool connected() const { return _peer && _peer->ok() && net->GetConnectState() == 1; }
    bool send(const std::string& bytes) { return _peer->send(bytes); }
    void frame()
    {
        net->ReceiveMsg();
        engine::AutoreleasePool::getInstance().clear();
    }

    CNetManager* net = nullptr;

private:
    sockettest::LoopbackListener _listener;
    std::unique_ptr<sockettest::Peer> _peer;
};

// Each frame the peer sends 5 messages and the pump dispatches them to the script handler.
void BM_PumpFrameAllocations(benchmark::State& state)
{
    PumpStage pump;
    if (!pump.connected()) {
        state.SkipWithError("no loopback connection");
        return;
    }
    const std::string perFrame = benchstage::movementMessages(kMessagesPerFrame, kProtocol);
    for (int i = 0; i < 30; ++i) { // the queues and pools reach their steady size
        pump.send(perFrame);
        pump.frame();
    }
    uint64_t allocations = 0;
    double seconds = 0;
    for (auto _ : state) {
        pump.send(perFrame);
        const uint64_t before = alloccount::allocations();
        const auto start = Clock::now();
        pump.frame();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        allocations += alloccount::allocations() - before;
    }
    reportPerFrame(state, allocations, state.iterations(), seconds);
}
BENCHMARK(BM_PumpFrameAllocations)->Unit(benchmark::kMicrosecond);

// ---- the title scene

constexpr int kTitleFrames = 240;
constexpr int kWarmUpFrames = 60;

// The demo's other screens, which their own benchmarks measure, left out of the title scene.
constexpr const char* kTitleLauncher = R"(
local function stub(name, module)
  package.preload["assets.script." .. name] = function() return module end
end
local none = function() end
for _, name in ipairs({"skeleton", "effects", "adveffects", "looks"}) do
  stub("demo." .. name, {show = none})
end
stub("demo.walker", {start = none})
stub("demo.map", {show = none})
stub("demo.camera", {start = none})
stub("demo.role", {start = none})
stub("net_demo", {state = "offline", startFromEnvironment = none})
require("assets.script.demo.title").show()
)";

// A package with the demo's title script, its pictures, font and music, and a launcher that
// opens the title screen at once.
bool makeTitlePackage(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    const fs::path assembly = GC_DEMO_ASSEMBLY_DIR;
    const fs::path title = fs::path(GC_SOURCE_DIR) / "demo/package/assets/script/demo/title.lua";
    std::error_code error;
    for (const char* picture : {"title.png", "tile.png", "hero.png"}) {
        fs::create_directories(root / "assets/image/demo", error);
        fs::copy_file(assembly / "assets/image/demo" / picture, root / "assets/image/demo" / picture, error);
        if (error)
            return false;
    }
    fs::create_directories(root / "fonts", error);
    fs::copy_file(assembly / "fonts/wqy-microhei.ttc", root / "fonts/wqy-microhei.ttc", error);
    fs::create_directories(root / "assets/sound/bgm", error);
    fs::copy_file(assembly / "assets/sound/bgm/title.ogg", root / "assets/sound/bgm/title.ogg", error);
    fs::create_directories(root / "assets/script/demo", error);
    fs::copy_file(title, root / "assets/script/demo/title.lua", error);
    return !error;
}

// The allocation count and time at the end of every drawn frame, in storage reserved up front.
struct FrameMarks {
    std::vector<uint64_t> allocations;
    std::vector<Clock::time_point> times;

    FrameMarks()
    {
        allocations.reserve(kTitleFrames + 1);
        times.reserve(kTitleFrames + 1);
    }
    void mark()
    {
        if (allocations.size() == allocations.capacity())
            return;
        allocations.push_back(alloccount::allocations());
        times.push_back(Clock::now());
    }
};

// The title screen as the desktop host runs it (headless, frames back to back), with everything
// after the warm-up frames counted.
void BM_TitleSceneAllocations(benchmark::State& state)
{
    const testsupport::TempDir folder;
    const std::filesystem::path package = folder.path() / "package";
    if (!makeTitlePackage(package) || !folder.write("package/assets/script/launcher.lua", kTitleLauncher).size()) {
        state.SkipWithError("the demo package is not built");
        return;
    }
    desktop::Options options;
    options.package = package.string();
    options.storage = (folder.path() / "storage").string();
    options.frames = kTitleFrames;
    options.dt = 1.0 / 30;
    options.fast = true;
    options.headless = true;
    uint64_t allocations = 0, frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        FrameMarks marks;
        engine::Director::getInstance()->addFrameDrawnListener([&marks](unsigned) { marks.mark(); });
        if (desktop::runGame(options) != desktop::kExitNormal || marks.allocations.size() <= kWarmUpFrames) {
            state.SkipWithError("the title scene did not run");
            return;
        }
        const size_t last = marks.allocations.size() - 1;
        allocations += marks.allocations[last] - marks.allocations[kWarmUpFrames];
        frames += last - kWarmUpFrames;
        const double run = std::chrono::duration<double>(marks.times[last] - marks.times[kWarmUpFrames]).count();
        seconds += run;
        state.SetIterationTime(run / double(last - kWarmUpFrames));
    }
    reportPerFrame(state, allocations, frames, seconds);
}
BENCHMARK(BM_TitleSceneAllocations)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

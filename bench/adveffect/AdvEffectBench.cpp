// Advanced effects on packs written to a temporary storage folder, drawn by effectgen:
// - one frame of 100 running advanced effects of 5 nodes each (every node a looping simple effect
//   under a move and an alpha control): the simple effects' step, the advanced effects' step and
//   the engine's action step, as a share of the 1/30 s frame budget, with the heap allocations per
//   frame;
// - the reference: the same 500 simple effects started directly and moved and faded by hand each
//   frame, the work the controls do, without the compositions.

#include "bench/support/AllocationCounter.h"
#include "bench/support/BenchStage.h"

#include "FrameWork/FW_Effect/CAdvEffMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffect.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr int kEffects = 100;
constexpr int kNodes = 5;
constexpr int kArt = 7;
constexpr int kComposition = 1;
// Long enough that no node ends while measured: every frame runs the controls.
constexpr int kNodeMs = 600000;
constexpr float kFrameSeconds = 1.0f / 30;
constexpr double kFrameBudgetSeconds = 1.0 / 30;

using SteadyClock = std::chrono::steady_clock;

// The storage folder with one packed effect sheet, a headless GL context and the layers, with the
// composition in the advanced-effect table.
struct Storage {
    benchstage::EffectStage stage{"gc-bench-adveffect-", kArt};

    Storage() { compose(); }
    ~Storage() { CAdvEffMgr::destroyInstance(); }

    // Five looping nodes, each moving 200 pixels and fading out over its whole duration.
    static void compose()
    {
        auto data = std::make_shared<AdvEffData>();
        data->id = kComposition;
        for (int n = 0; n < kNodes; ++n) {
            AdvEffNodeData node;
            node.base = AdvEffNodeBaseData{};
            node.base.duration = kNodeMs;
            node.base.effect = kArt;
            node.base.loop = 1;
            node.base.x = n * 10;
            node.base.red = node.base.green = node.base.blue = node.base.alpha = 255;
            node.base.scaleX = 100;
            node.ctrls.push_back({0, 100, AE_CTRL_MOVE, {200, 0, 0, 0}});
            node.ctrls.push_back({0, 100, AE_CTRL_ALPHA, {0, 0}});
            data->nodes.push_back(node);
        }
        CAdvEffMgr::getInstance()->GetDataMgr()->GetTable()[kComposition] = data;
    }
};

Storage& storage()
{
    static Storage instance;
    return instance;
}

void report(benchmark::State& state, double seconds, uint64_t allocations)
{
    const double frames = double(state.iterations());
    state.counters["frame_budget_share"] = seconds / frames / kFrameBudgetSeconds;
    state.counters["allocs_per_frame"] = double(allocations) / frames;
}

void engineStep() { engine::Director::getInstance()->getActionManager()->update(kFrameSeconds); }

template <typename Frame>
void measure(benchmark::State& state, Frame&& frame)
{
    // Every effect has built its art and every node has started before measuring.
    for (int i = 0; i < 5; ++i)
        frame();
    engine::AutoreleasePool::getInstance().clear();
    double seconds = 0;
    const uint64_t before = alloccount::allocations();
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        frame();
        seconds += std::chrono::duration<double>(SteadyClock::now() - start).count();
    }
    report(state, seconds, alloccount::allocations() - before);
}

void BM_Frame100AdvancedOf5Nodes(benchmark::State& state)
{
    storage();
    CAdvEffMgr& adv = *CAdvEffMgr::getInstance();
    for (int i = 0; i < kEffects; ++i)
        adv.StartAdvEff(kComposition, (i * 37) % 960, (i * 53) % 540, 0, 2, true);
    measure(state, [&adv] {
        CSimpleEffMgr::getInstance()->Update(kFrameSeconds);
        adv.Update(kFrameSeconds);
        engineStep();
    });
    adv.ClearAllAdvEff();
}

// The reference: 500 simple effects, each moved and faded by hand as its control would.
void BM_Frame500SimpleMovedByHand(benchmark::State& state)
{
    storage();
    CSimpleEffMgr& simple = *CSimpleEffMgr::getInstance();
    std::vector<CSimpleEffect*> effects;
    for (int i = 0; i < kEffects * kNodes; ++i) {
        const int64_t id = simple.StartSimpleEff(kArt, (i * 37) % 960, (i * 53) % 540, 0, 2, true);
        effects.push_back(simple.GetEffect(id));
    }
    int elapsedMs = 0;
    measure(state, [&] {
        simple.Update(kFrameSeconds);
        elapsedMs += int(kFrameSeconds * 1000);
        const double t = double(elapsedMs) / kNodeMs;
        for (size_t i = 0; i < effects.size(); ++i) {
            effects[i]->SetPos(int(200 * t) + int(i % kNodes) * 10, 0);
            effects[i]->SetAlpha(float(int(255 - 255 * t)) / 255.0f);
        }
        engineStep();
    });
    simple.ClearAllSimpelEff();
}

} // namespace

BENCHMARK(BM_Frame100AdvancedOf5Nodes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame500SimpleMovedByHand)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

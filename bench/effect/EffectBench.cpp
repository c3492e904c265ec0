// Simple effects on packs written to a temporary storage folder, drawn by effectgen:
// - one frame of 500 running map effects (the manager's update and the engine's action step),
//   as a share of the 1/30 s frame budget, with the heap allocations per frame;
// - the same frame while 25 one-shot effects end and 25 start each frame, through the manager and
//   its pool, against the same starts and ends done with fresh effect objects.

#include "bench/support/AllocationCounter.h"
#include "bench/support/BenchStage.h"

#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffect.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr int kRunning = 500;
constexpr int kChurnPerFrame = 25;
constexpr int kEffectId = 7;
constexpr float kFrameSeconds = 1.0f / 30;
constexpr double kFrameBudgetSeconds = 1.0 / 30;

using SteadyClock = std::chrono::steady_clock;

// The storage folder with one packed effect sheet, a headless GL context and the layers.
benchstage::EffectStage& storage()
{
    static benchstage::EffectStage instance("gc-bench-effect-", kEffectId);
    return instance;
}

int64_t startLooping(int i)
{
    return CSimpleEffMgr::getInstance()->StartSimpleEff(kEffectId, (i * 37) % 960, (i * 53) % 540, 0, 2, true);
}

// The manager's step and the engine's step of the effects' animations.
void frame()
{
    CSimpleEffMgr::getInstance()->Update(kFrameSeconds);
    engine::Director::getInstance()->getActionManager()->update(kFrameSeconds);
}

void report(benchmark::State& state, double seconds, uint64_t allocations)
{
    const double frames = double(state.iterations());
    state.counters["frame_budget_share"] = seconds / frames / kFrameBudgetSeconds;
    state.counters["allocs_per_frame"] = double(allocations) / frames;
}

// A few frames so that every effect has built its art and the pools have reached their size.
void settle()
{
    for (int i = 0; i < 5; ++i)
        frame();
    engine::AutoreleasePool::getInstance().clear();
}

void BM_Frame500Running(benchmark::State& state)
{
    storage();
    CSimpleEffMgr& effects = *CSimpleEffMgr::getInstance();
    for (int i = 0; i < kRunning; ++i)
        startLooping(i);
    settle();
    double seconds = 0;
    const uint64_t before = alloccount::allocations();
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        frame();
        seconds += std::chrono::duration<double>(SteadyClock::now() - start).count();
    }
    report(state, seconds, alloccount::allocations() - before);
    effects.ClearAllSimpelEff();
}

// 500 effects: each frame the 25 oldest end and 25 new start, through the manager and its pool.
void BM_Frame500WithPool(benchmark::State& state)
{
    storage();
    CSimpleEffMgr& effects = *CSimpleEffMgr::getInstance();
    std::vector<int64_t> running;
    for (int i = 0; i < kRunning; ++i)
        running.push_back(startLooping(i));
    settle();
    size_t oldest = 0;
    int next = kRunning;
    double seconds = 0;
    const uint64_t before = alloccount::allocations();
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        for (int i = 0; i < kChurnPerFrame; ++i) {
            effects.EndSimpleEff(running[oldest]);
            running[oldest] = startLooping(next++);
            oldest = (oldest + 1) % running.size();
        }
        frame();
        seconds += std::chrono::duration<double>(SteadyClock::now() - start).count();
    }
    report(state, seconds, alloccount::allocations() - before);
    effects.ClearAllSimpelEff();
}

// The reference: the same starts, updates and ends on effect objects made for each start and
// destroyed at its end.
void BM_Frame500FreshObjects(benchmark::State& state)
{
    storage();
    auto startFresh = [](int i) {
        CSimpleEffect* effect = CSimpleEffect::create();
        effect->retain();
        effect->SetEffectID(kEffectId);
        effect->SetDir(2);
        effect->SetLoopState(true);
        effect->SetPos((i * 37) % 960, (i * 53) % 540);
        effect->SetSpot(16, 16);
        effect->SetFPS(12);
        effect->StartToLayer(2);
        return effect;
    };
    std::vector<CSimpleEffect*> running;
    for (int i = 0; i < kRunning; ++i)
        running.push_back(startFresh(i));
    auto freshFrame = [&running] {
        for (CSimpleEffect* effect : running)
            effect->Update(kFrameSeconds);
        engine::Director::getInstance()->getActionManager()->update(kFrameSeconds);
    };
    for (int i = 0; i < 5; ++i)
        freshFrame();
    size_t oldest = 0;
    int next = kRunning;
    double seconds = 0;
    const uint64_t before = alloccount::allocations();
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        for (int i = 0; i < kChurnPerFrame; ++i) {
            running[oldest]->End();
            running[oldest]->release();
            running[oldest] = startFresh(next++);
            oldest = (oldest + 1) % running.size();
        }
        freshFrame();
        engine::AutoreleasePool::getInstance().clear();
        seconds += std::chrono::duration<double>(SteadyClock::now() - start).count();
    }
    report(state, seconds, alloccount::allocations() - before);
    for (CSimpleEffect* effect : running) {
        effect->End();
        effect->release();
    }
}

} // namespace

BENCHMARK(BM_Frame500Running)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame500WithPool)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame500FreshObjects)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

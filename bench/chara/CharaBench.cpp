// One movement step of 10,000 moving characters, against the plainest way to move as many points
// (float positions integrated by velocity, with their tile) and the frame budget of 1/30 s.
// Counters: frame_budget_fraction = step time / (1/30 s); allocs_per_frame = heap allocations
// during the measured steps divided by the frames (the steady state allocates nothing).
// BM_LogicObjMoveUpdate: CLogicObj::MoveUpdate (segments, paths, render placement through the
// camera). BM_BaseCharaUpdate: CBaseChara::Update, which also keeps the character grid and the
// map's dynamic blocks current on every tile change. BM_PlainFloatStep: the reference.

#include "FrameWork/FW_GameScene/CGameMap.h"
#include "FrameWork/chara/CBaseChara.h"
#include "FrameWork/chara/CCharaGridMgr.h"
#include "bench/support/AllocationCounter.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Scene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <type_traits>
#include <vector>

namespace {

constexpr int kCharacters = 10000;
constexpr double kFrameBudget = 1.0 / 30;
constexpr int kMapTiles = 200;

// Every character walks a rectangle of four corners around its start, again and again.
CLogicObj::PointList loopFor(int i)
{
    const float x = float(200 + (i * 37) % 5600), y = float(200 + (i * 53) % 5600);
    const float w = float(100 + i % 300), h = float(80 + i % 200);
    return {{x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
}

template <typename T>
struct Stage {
    engine::GLView* view = engine::GLView::createHeadless(64, 64);
    std::vector<T*> charas;
    std::vector<CLogicObj::PointList> loops;

    Stage()
    {
        if (!view)
            return;
        auto* director = engine::Director::getInstance();
        director->setOpenGLView(view);
        auto* scene = engine::Scene::create();
        director->runWithScene(scene);
        std::vector<int> open(size_t(kMapTiles) * kMapTiles, 0);
        CGameMap::instance()->initAstarData(open.data(), kMapTiles, kMapTiles);
        for (int i = 0; i < kCharacters; ++i) {
            auto* c = new T();
            if constexpr (std::is_base_of_v<CBaseChara, T>) {
                c->SetCharTypeID(3);
                c->SetIndex(i);
            }
            scene->addChild(c);
            c->release();
            loops.push_back(loopFor(i));
            c->SetPos(int(loops.back().back().x), int(loops.back().back().y), true);
            charas.push_back(c);
        }
        engine::AutoreleasePool::getInstance().clear();
    }
    ~Stage()
    {
        engine::Director::destroyInstance();
        CCharaGridMgr::Destroy();
        engine::AutoreleasePool::getInstance().clear();
        if (view)
            view->release();
    }

    // Sends every character that finished its loop round again (the path keeps its storage).
    void keepWalking()
    {
        for (size_t i = 0; i < charas.size(); ++i)
            if (!charas[i]->isMoveing())
                charas[i]->Move(loops[i]);
    }
};

template <typename T, typename Step>
void measureFrames(benchmark::State& state, Stage<T>& stage, Step step)
{
    // Warm up: every grid cell and path storage the walk needs exists before measuring.
    for (int i = 0; i < 120; ++i) {
        stage.keepWalking();
        for (T* c : stage.charas)
            step(c);
    }
    double seconds = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = alloccount::allocations();
        const auto start = std::chrono::steady_clock::now();
        stage.keepWalking();
        for (T* c : stage.charas)
            step(c);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations += alloccount::allocations() - before;
    }
    const double frameTime = seconds / double(state.iterations());
    state.counters["frame_ms"] = frameTime * 1000;
    state.counters["frame_budget_fraction"] = frameTime / kFrameBudget;
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
}

void BM_LogicObjMoveUpdate(benchmark::State& state)
{
    Stage<CLogicObj> stage;
    if (!stage.view) {
        state.SkipWithError("no headless GL view");
        return;
    }
    measureFrames(state, stage, [](CLogicObj* c) { c->MoveUpdate(float(kFrameBudget)); });
}

void BM_BaseCharaUpdate(benchmark::State& state)
{
    Stage<CBaseChara> stage;
    if (!stage.view) {
        state.SkipWithError("no headless GL view");
        return;
    }
    measureFrames(state, stage, [](CBaseChara* c) { c->Update(float(kFrameBudget)); });
}

// The reference: points with float positions and velocities toward their next corner.
struct PlainMover {
    float x, y, vx, vy;
    int tileCol, tileRow, corner;
};

void BM_PlainFloatStep(benchmark::State& state)
{
    std::vector<PlainMover> movers;
    std::vector<CLogicObj::PointList> loops;
    for (int i = 0; i < kCharacters; ++i) {
        loops.push_back(loopFor(i));
        const engine::Vec2 start = loops.back().back();
        movers.push_back({start.x, start.y, 0, 0, 0, 0, -1});
    }
    const float dt = float(kFrameBudget);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < movers.size(); ++i) {
            PlainMover& m = movers[i];
            const engine::Vec2& target = loops[i][size_t(m.corner < 0 ? 0 : m.corner)];
            const float dx = target.x - m.x, dy = target.y - m.y;
            const float left = std::sqrt(dx * dx + dy * dy);
            if (m.corner < 0 || left <= 220 * dt) {
                if (m.corner >= 0) {
                    m.x = target.x;
                    m.y = target.y;
                }
                m.corner = (m.corner + 1) % 4;
                const engine::Vec2& next = loops[i][size_t(m.corner)];
                const float nx = next.x - m.x, ny = next.y - m.y, d = std::sqrt(nx * nx + ny * ny);
                m.vx = d > 0 ? nx / d * 220 : 0;
                m.vy = d > 0 ? ny / d * 220 : 0;
            } else {
                m.x += m.vx * dt;
                m.y += m.vy * dt;
            }
            m.tileCol = int(m.x) / 32;
            m.tileRow = int(m.y) / 32;
        }
        benchmark::DoNotOptimize(movers.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double frameTime = seconds / double(state.iterations());
    state.counters["frame_ms"] = frameTime * 1000;
    state.counters["frame_budget_fraction"] = frameTime / kFrameBudget;
}

} // namespace

BENCHMARK(BM_LogicObjMoveUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaseCharaUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFloatStep)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

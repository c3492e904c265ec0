// 1,000 drawn characters per frame on packs written to a temporary storage folder, with their art
// drawn by chargen: the character manager's update of every character (movement, action rules,
// playback) and the engine's frame that steps their part animations and draws them headless.
// Counters: frame_budget_fraction = frame time / (1/30 s); allocs_per_frame = heap allocations
// during the measured frames divided by the frames (the steady state allocates nothing);
// draw_calls of the last frame.
// BM_CharaFrame/0: plain characters; /1: half of them with an additive colour and the other half
// with a hue shift (the tinted vertex layout keeps them in the same batches).
// BM_CharaManagerUpdateOnly: the manager's update alone (the frame after it is not counted).
// BM_PlainPartSprites: the reference, the plainest way to show as many animated parts: three
// sprites per figure, moved and given their next frame by hand every frame.

#include "bench/support/AllocationCounter.h"
#include "bench/support/BenchStage.h"

#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_FrameWork/CTouchLayer.h"
#include "FrameWork/FW_Loader/CLoadMgr.h"
#include "FrameWork/chara/CCharaMgr.h"
#include "FrameWork/chara/CCharaResInfoMgr.h"
#include "GameRes/AssetsPackSetWriter.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tools/chargen/CharaArt.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <vector>

namespace {

constexpr int kCharas = 1000;
constexpr int kFrames = 60;
constexpr float kFrameSeconds = 1.0f / 30;
constexpr double kFrameBudgetSeconds = 1.0 / 30;
// Slow enough that no one arrives during the measured frames.
constexpr int kWalkSpeed = 40;

using SteadyClock = std::chrono::steady_clock;

// The storage folder with the running player's packed sheets, a headless view and the layers.
struct Storage {
    benchstage::PackedStorage packs{"gc-bench-chara-", [](CAssetsPackSetWriter& writer, const std::filesystem::path& folder) {
        benchstage::packCharaSheets(writer, folder / "art", {"wrun"});
    }};
    // A small frame: the fill of the software rasteriser would hide the per-character cost.
    benchstage::SceneStage screen{320, 180, 960, 540};

    ~Storage()
    {
        CCharaMgr::destroyInstance();
        CCharaResInfoMgr::destroyInstance();
    }
};

struct Measure {
    double seconds = 0;
    uint64_t allocations = 0;
    int frames = 0;

    // The step, then (when drawing) the engine's frame, which steps the animations and draws.
    template <typename Step>
    void frame(Step&& step, bool draw = true)
    {
        const uint64_t before = alloccount::allocations();
        const auto start = SteadyClock::now();
        step();
        if (draw) {
            engine::Director::getInstance()->stepFrame(kFrameSeconds);
            glFinish(); // count the drawing itself, not just its submission
        }
        seconds += std::chrono::duration<double>(SteadyClock::now() - start).count();
        allocations += alloccount::allocations() - before;
        if (!draw)
            engine::Director::getInstance()->stepFrame(kFrameSeconds);
        ++frames;
    }

    void report(benchmark::State& state) const
    {
        const double frameTime = seconds / frames;
        state.counters["frame_ms"] = frameTime * 1000;
        state.counters["frame_budget_fraction"] = frameTime / kFrameBudgetSeconds;
        state.counters["allocs_per_frame"] = double(allocations) / frames;
        state.counters["draw_calls"] = double(engine::Director::getInstance()->getRenderer()->getDrawCallCount());
    }
};

void runCharas(benchmark::State& state, bool tinted, bool draw)
{
    Storage storage;
    if (!storage.screen.view()) {
        state.SkipWithError("no headless GL view");
        return;
    }
    CCharaMgr* mgr = CCharaMgr::getInstance();
    std::mt19937 random(7);
    for (int i = 0; i < kCharas; ++i) {
        CChara* chara = mgr->AddChara(2, i);
        chara->SetPosType(1);
        chara->SetUpdateGridState(false);
        chara->SetSpot(chargen::kSpotX, chargen::kSpotY);
        chara->SetMoveSpeed(kWalkSpeed);
        const int x = int(random() % 900) + 30, y = int(random() % 400) + 20;
        chara->SetPos(x, y, true);
        chara->RunToPos(i % 2 ? x + 2000 : x - 2000, y);
        if (tinted && i % 2)
            chara->SetColorAdd(110, 100, 100);
        else if (tinted)
            chara->SetHSLColor(120, 0.2f, 0);
    }
    // The first frames build every character's parts and the GL programs and buffers.
    Measure warmUp;
    for (int i = 0; i < 3; ++i)
        warmUp.frame([&] { mgr->Update(kFrameSeconds); });

    Measure measure;
    for (auto _ : state)
        measure.frame([&] { mgr->Update(kFrameSeconds); }, draw);
    measure.report(state);
    state.counters["charas"] = kCharas;
}

void BM_CharaFrame(benchmark::State& state) { runCharas(state, state.range(0) != 0, true); }
void BM_CharaManagerUpdateOnly(benchmark::State& state) { runCharas(state, false, false); }

void BM_PlainPartSprites(benchmark::State& state)
{
    Storage storage;
    if (!storage.screen.view()) {
        state.SkipWithError("no headless GL view");
        return;
    }
    CLoadMgr::PlistName plists[3] = {};
    std::vector<engine::Animation*> animations;
    for (int p = 0; p < 3; ++p) {
        const std::string name = chargen::PartSheet{"player", 1000, p == 0 ? "body" : p == 1 ? "weapon" : "hair", 5,
                                                    "wrun", 6}.name();
        animations.push_back(CLoadMgr::getInstance()->GetAnimation(name, "chara", plists[p], false));
        if (!animations.back()) {
            state.SkipWithError("no animation");
            return;
        }
    }
    struct Figure {
        engine::Node* node;
        engine::Sprite* parts[3];
        float x, y;
    };
    std::vector<Figure> figures;
    std::mt19937 random(7);
    auto* layer = CLayerManager::instance()->GetLayer(2);
    for (int i = 0; i < kCharas; ++i) {
        Figure f{engine::Node::create(), {}, float(random() % 900 + 30), float(random() % 400 + 20)};
        for (int p = 0; p < 3; ++p) {
            f.parts[p] = engine::Sprite::createWithSpriteFrame(animations[p]->getFrames()[0]->getSpriteFrame());
            f.parts[p]->setAnchorPoint({0, 1});
            f.parts[p]->setPosition(-chargen::kSpotX, chargen::kSpotY);
            f.node->addChild(f.parts[p], p + 1);
        }
        layer->addChild(f.node);
        figures.push_back(f);
    }
    Measure warmUp;
    warmUp.frame([] {});
    int frame = 0;
    Measure measure;
    for (auto _ : state)
        measure.frame([&] {
            const float step = kWalkSpeed * kFrameSeconds;
            const size_t shown = size_t(frame++ / 3) % animations[0]->getFrameCount();
            for (Figure& f : figures) {
                f.x += step;
                f.node->setPosition(f.x, f.y);
                f.node->setLocalZOrder(-int(f.y));
                for (int p = 0; p < 3; ++p)
                    f.parts[p]->setSpriteFrame(animations[p]->getFrames()[shown]->getSpriteFrame());
            }
        });
    measure.report(state);
    state.counters["charas"] = kCharas;
}

} // namespace

BENCHMARK(BM_CharaFrame)->Arg(0)->Arg(1)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CharaManagerUpdateOnly)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPartSprites)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

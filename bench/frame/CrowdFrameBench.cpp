// The whole native frame with a crowd: 1,000 characters walking on a streamed 20 x 20-piece map
// drawn by mapgen, 500 looping simple effects and 20 running skills whose areas circle their
// casters and report hits to a script hook, with the camera sweeping over them. Each frame runs
// the managers in the frame loop's order (camera, characters, effects, skills) and then the
// engine's frame (hand-over from the loader threads, the scheduler with the actions and the
// map's update, the visit that collects the draw commands, and the GL work).
// Counters: native_ms (everything but the GL work), gl_ms (reported apart: on the software
// rasteriser it says little about a device), frame_budget_fraction (native_ms / (1/30 s)),
// allocs_per_frame, draw_calls of the last frame. The label is the profile: the five biggest
// costs of the native frame, in milliseconds per frame. With GC_BENCH_ALLOC_SITES set, the most
// frequent allocation stacks of the measured frames follow the results on the error output.

#include "bench/support/AllocationCounter.h"
#include "bench/support/BenchStage.h"

#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_GameScene/CCamera.h"
#include "FrameWork/FW_GameScene/CGameMap.h"
#include "FrameWork/FW_GameScene/CMapResLinkMgr.h"
#include "FrameWork/battle/CSkillMgr.h"
#include "FrameWork/chara/CCharaGridMgr.h"
#include "FrameWork/chara/CCharaMgr.h"
#include "FrameWork/chara/CCharaResInfoMgr.h"
#include "GameRes/AssetsPackSetWriter.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/Renderer.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/script/LuaEngine.h"
#include "tools/chargen/CharaArt.h"
#include "tools/mapgen/MapGen.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kMapId = 1;
constexpr int kResId = 1;
constexpr int kPieces = 20;
constexpr int kCharas = 1000;
constexpr int kCharaType = 3;
constexpr int kEffects = 500;
constexpr int kEffectId = 7;
constexpr int kSkills = 20;
constexpr int kSkillId = 1;
constexpr float kFrameSeconds = 1.0f / 30;
constexpr double kFrameBudgetSeconds = 1.0 / 30;
// The crowd stands in this region (map pixels); the camera sweeps over it.
constexpr int kRegionX = 400, kRegionY = 400, kRegionW = 2560, kRegionH = 1440;
constexpr int kSweep = 640;      // map pixels the view travels before it turns
constexpr int kSweepStep = 4;    // map pixels a frame along each axis
constexpr int kWalkSpeed = 60;
constexpr int kReportedSites = 40;

using SteadyClock = std::chrono::steady_clock;

double since(SteadyClock::time_point start)
{
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

mapgen::MapDescription crowdMap()
{
    mapgen::MapDescription map;
    map.mapId = kMapId;
    map.resId = kResId;
    map.pieceCols = map.pieceRows = kPieces;
    map.water = {{130, 10, 20, 20}};
    map.roads = {{0, 0}, {5120, 5120}};
    return map;
}

// The packs, the generated map, a headless view of 1280 x 720 design units with the layers, the
// crowd. The frame itself is small: the software rasteriser's fill would swamp the rest.
struct Stage {
    benchstage::PackedStorage packs{"gc-bench-crowd-", [](CAssetsPackSetWriter& writer, const std::filesystem::path& folder) {
        benchstage::packCharaSheets(writer, folder / "art", {"wrun", "wstand"});
        benchstage::packEffectSheet(writer, kEffectId, 200);
    }};
    bool mapMade = makeCrowdMap(packs.folder()); // before the scene stage silences the log
    benchstage::SceneStage screen{320, 180, 1280, 720};
    std::vector<std::pair<int, int>> homes; // where each character turns back
    int hook = 0;

    Stage()
    {
        if (!screen.view())
            return;
        engine::FileUtils::getInstance().setSearchPaths({packs.folder().string() + "/"});
        CMapResLinkMgr::instance()->AddResLink(kMapId, kResId, CGameMap::kKindPieces);
        CGameMap::instance()->loadMap(kMapId, false, 0, 0);
        addCrowd();
        addEffects();
        addSkills();
        engine::AutoreleasePool::getInstance().clear();
    }

    ~Stage()
    {
        CSkillMgr::destroyInstance();
        CSimpleEffMgr::destroyInstance();
        CCharaMgr::destroyInstance();
        CCharaResInfoMgr::destroyInstance();
        CGameMap::instance()->Destory();
        CCharaGridMgr::Destroy();
    }

    // Logged while log lines still show: the stage silences them.
    static bool makeCrowdMap(const std::filesystem::path& folder)
    {
        std::string error;
        if (mapgen::generatePieceMap(crowdMap(), (folder / "assets").string(), error))
            return true;
        engine::logText(error);
        return false;
    }

    void addCrowd()
    {
        CCharaMgr* mgr = CCharaMgr::getInstance();
        std::mt19937 random(7);
        for (int i = 0; i < kCharas; ++i) {
            CChara* chara = mgr->AddChara(kCharaType, i);
            chara->SetSpot(chargen::kSpotX, chargen::kSpotY);
            chara->SetMoveSpeed(kWalkSpeed);
            const int x = kRegionX + int(random() % kRegionW), y = kRegionY + int(random() % kRegionH);
            chara->SetPos(x, y, true);
            homes.emplace_back(x, y);
        }
    }

    void addEffects()
    {
        CSimpleEffMgr* effects = CSimpleEffMgr::getInstance();
        effects->SetEffInfo(kEffectId, 16, 16, 12);
        for (int i = 0; i < kEffects; ++i)
            effects->StartSimpleEff(kEffectId, kRegionX + (i * 7919) % kRegionW, kRegionY + (i * 104729) % kRegionH,
                                    0, 2, true);
    }

    void addSkills()
    {
        hook = benchstage::retainHitCounter();
        CSkillMgr* skills = CSkillMgr::getInstance();
        skills->GetSkillDataMgr()->SetSkillData(kSkillId, new CSkillData(benchstage::orbitingSkill(kSkillId, 100, 150, 540)));
        skills->RegistScriptDamageFunc(hook);
        for (int s = 0; s < kSkills; ++s) {
            const int caster = s * (kCharas / kSkills);
            const auto [x, y] = homes[size_t(caster)];
            skills->StartSkill(s + 1, kSkillId, kCharaType, caster, x + 100, y, 0, 0, true, 0, 0, true, 0, 0);
        }
    }

    // Walkers that arrived head for the other side of their home, 300 pixels along x.
    void keepWalking()
    {
        CCharaMgr* mgr = CCharaMgr::getInstance();
        for (int i = 0; i < kCharas; ++i) {
            CChara* chara = mgr->GetChara(kCharaType, i);
            if (chara && !chara->isMoveing()) {
                const auto [x, y] = homes[size_t(i)];
                chara->RunToPos(chara->GetPos().x < float(x + 150) ? x + 300 : x, y);
            }
        }
    }
};

// Seconds per frame of each part of the native frame, summed over the measured frames.
struct Profile {
    enum Part { kCamera, kCharas, kEffects, kSkills, kHandOver, kScheduler, kVisit, kParts };
    static constexpr std::array<const char*, kParts> kNames = {
        "camera", "characters", "effects", "skills", "loader hand-over", "scheduler and actions", "draw commands"};
    std::array<double, kParts> seconds{};
    double gl = 0;
    uint64_t allocations = 0;
    int frames = 0;

    double native() const
    {
        double total = 0;
        for (double s : seconds)
            total += s;
        return total;
    }

    // The five biggest costs, as "name 1.23 ms, ...".
    std::string topFive() const
    {
        std::array<int, kParts> order{};
        for (int i = 0; i < kParts; ++i)
            order[size_t(i)] = i;
        std::sort(order.begin(), order.end(), [this](int a, int b) { return seconds[size_t(a)] > seconds[size_t(b)]; });
        std::string text;
        for (int i = 0; i < 5; ++i) {
            char part[64];
            std::snprintf(part, sizeof part, "%s%s %.2f ms", i ? ", " : "", kNames[size_t(order[size_t(i)])],
                          seconds[size_t(order[size_t(i)])] * 1000 / std::max(frames, 1));
            text += part;
        }
        return text;
    }
};

// One frame in the frame loop's order, each part timed.
void crowdFrame(Stage& stage, int& at, int& direction, Profile* profile)
{
    CCamera* camera = CCamera::instance();
    engine::Director* director = engine::Director::getInstance();
    const uint64_t allocationsBefore = alloccount::allocations();
    auto timed = [&](Profile::Part part, auto&& step) {
        const auto start = SteadyClock::now();
        step();
        if (profile)
            profile->seconds[part] += since(start);
    };
    stage.keepWalking();
    at += direction * kSweepStep;
    if (at <= 0 || at >= kSweep)
        direction = -direction;
    timed(Profile::kCamera, [&] {
        camera->focusLT(kRegionX + at, kRegionY + at / 4);
        camera->update(kFrameSeconds);
    });
    timed(Profile::kCharas, [] { CCharaMgr::getInstance()->Update(kFrameSeconds); });
    timed(Profile::kEffects, [] { CSimpleEffMgr::getInstance()->Update(kFrameSeconds); });
    timed(Profile::kSkills, [] { CSkillMgr::getInstance()->Update(kFrameSeconds); });
    director->stepFrame(kFrameSeconds);
    if (!profile)
        return;
    const engine::Director::FramePhases& phases = director->getLastFramePhases();
    profile->seconds[Profile::kHandOver] += phases.handOver;
    profile->seconds[Profile::kScheduler] += phases.update;
    profile->seconds[Profile::kVisit] += phases.visit;
    profile->gl += phases.gl;
    profile->allocations += alloccount::allocations() - allocationsBefore;
    ++profile->frames;
}

void BM_CrowdFrame(benchmark::State& state)
{
    Stage stage;
    if (!stage.screen.view()) {
        state.SkipWithError("no headless GL view");
        return;
    }
    int at = 0, direction = 1;
    // Warm up: a sweep one way, so the pieces, sheets and programs of the region exist.
    for (int i = 0; i < kSweep / kSweepStep; ++i)
        crowdFrame(stage, at, direction, nullptr);
    Profile profile;
    const bool recordSites = std::getenv("GC_BENCH_ALLOC_SITES") != nullptr;
    if (recordSites)
        alloccount::startRecordingSites();
    for (auto _ : state)
        crowdFrame(stage, at, direction, &profile);
    if (recordSites) {
        alloccount::stopRecordingSites();
        std::fputs(alloccount::topSites(kReportedSites).c_str(), stderr);
    }
    const double frames = std::max(profile.frames, 1);
    state.counters["native_ms"] = profile.native() * 1000 / frames;
    state.counters["gl_ms"] = profile.gl * 1000 / frames;
    state.counters["frame_budget_fraction"] = profile.native() / frames / kFrameBudgetSeconds;
    state.counters["allocs_per_frame"] = double(profile.allocations) / frames;
    state.counters["draw_calls"] = double(engine::Director::getInstance()->getRenderer()->getDrawCallCount());
    state.SetLabel(profile.topFive());
}
BENCHMARK(BM_CrowdFrame)->Unit(benchmark::kMillisecond)->Iterations(160)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

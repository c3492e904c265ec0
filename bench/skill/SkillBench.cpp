// Hit checks of 20 running skills against 1,000 characters on a 200 x 200 tile map, every frame.
// Each skill's area circles its caster fast enough (more than 25 pixels a frame along an axis) to
// pass the throttle at every frame, so every frame makes 20 real checks; the damage hook is an
// empty script function called for every character an area touches (the grid search takes whole
// tiles, so it touches a few more than the exact circle of the reference).
// BM_SkillHitChecks: CSkillMgr::Update (area movement, tile-disk search on the grid, the hook).
// BM_BruteForceAreaChecks: the reference: the same area centres (recorded from the skills' own
// run) tested against every character by distance, with the same hook call for each touch.
// BM_GridCandidateSearch and BM_BruteForceCandidateSearch: the search alone, without the skills'
// bookkeeping and the hook: the same recorded centres searched on the grid (the tile disk, at most
// 10 candidates) against a distance test of every character.
// Counters: checks_per_frame, hits_per_frame (candidates_per_frame for the searches alone),
// frame_ms, frame_budget_fraction (frame time / (1/30 s)) and allocs_per_frame (heap allocations
// per measured frame; the steady state allocates nothing).

#include "bench/support/AllocationCounter.h"
#include "bench/support/BenchStage.h"
#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_GameScene/CGameMap.h"
#include "FrameWork/battle/CSkillMgr.h"
#include "FrameWork/battle/SkillHitSearch.h"
#include "FrameWork/chara/CCharaGridMgr.h"
#include "FrameWork/chara/CCharaMgr.h"
#include "FrameWork/chara/CCharaResInfoMgr.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Scene.h"
#include "engine/script/LuaEngine.h"

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <chrono>
#include <vector>

namespace {

constexpr int kCharas = 1000;
constexpr int kSkills = 20;
constexpr int kSkillId = 1;
constexpr int kCharaType = 3;
constexpr int kMapTiles = 200;
// The characters stand in a square of this side (pixels) from kFieldOrigin: about eight of them
// in each area.
constexpr int kFieldOrigin = 500;
constexpr int kFieldSide = 2000;
constexpr int kAreaRadius = 100;
constexpr int kOrbitRadius = 150;
constexpr int kOrbitDegreesPerSecond = 540;
constexpr float kFrameSeconds = 1.0f / 30;
constexpr double kFrameBudgetSeconds = 1.0 / 30;
// One turn of the orbit.
constexpr int kRecordedFrames = 30;

using SteadyClock = std::chrono::steady_clock;

struct Placed {
    CHARA_ID id;
    int x, y;
};

// Where character i stands: a scatter over the field that does not repeat for 1,000 characters.
Placed placeOf(int i)
{
    return {CHARA_ID(kCharaType, i), kFieldOrigin + (i * 7919) % kFieldSide, kFieldOrigin + (i * 104729) % kFieldSide};
}

struct Stage {
    benchstage::SceneStage screen{64, 64};
    std::vector<Placed> charas;
    int hook = 0;

    Stage()
    {
        if (!screen.view())
            return;
        std::vector<int> open(size_t(kMapTiles) * kMapTiles, 0);
        CGameMap::instance()->initAstarData(open.data(), kMapTiles, kMapTiles);

        CCharaMgr* mgr = CCharaMgr::getInstance();
        for (int i = 0; i < kCharas; ++i) {
            const Placed p = placeOf(i);
            CChara* chara = mgr->AddChara(p.id.type, p.id.index);
            chara->SetPos(p.x, p.y, true);
            chara->Update(1e-6f);
            charas.push_back(p);
        }

        hook = benchstage::retainHitCounter();
        CSkillMgr* skills = CSkillMgr::getInstance();
        skills->GetSkillDataMgr()->SetSkillData(kSkillId, new CSkillData(benchstage::orbitingSkill(kSkillId, kAreaRadius, kOrbitRadius, kOrbitDegreesPerSecond)));
        skills->RegistScriptDamageFunc(hook);
        // Every 50th character casts; the areas spread over the field.
        for (int s = 0; s < kSkills; ++s) {
            const Placed& caster = charas[size_t(s * (kCharas / kSkills))];
            skills->StartSkill(s + 1, kSkillId, caster.id.type, caster.id.index, caster.x + 100, caster.y, 0, 0, true,
                               0, 0, true, 0, 0);
        }
        engine::AutoreleasePool::getInstance().clear();
    }

    ~Stage()
    {
        CSkillMgr::destroyInstance();
        CCharaMgr::destroyInstance();
        CCharaResInfoMgr::destroyInstance();
        CCharaGridMgr::Destroy();
    }

    static double hits()
    {
        lua_State* L = engine::LuaEngine::getInstance()->getLuaStack()->getLuaState();
        lua_getglobal(L, "g_hits");
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }
};

// The check time of every running area; a changed one made a real check.
std::vector<float> checkTimes()
{
    std::vector<float> times;
    for (const auto& [uid, skill] : CSkillMgr::getInstance()->running)
        times.push_back(skill.stepRuns[0].lastCheckTime);
    return times;
}

void report(benchmark::State& state, double seconds, uint64_t allocations, double checks, double hits)
{
    const double frames = double(state.iterations());
    state.counters["frame_ms"] = seconds / frames * 1000;
    state.counters["frame_budget_fraction"] = seconds / frames / kFrameBudgetSeconds;
    state.counters["allocs_per_frame"] = double(allocations) / frames;
    state.counters["checks_per_frame"] = checks / frames;
    state.counters["hits_per_frame"] = hits / frames;
}

void BM_SkillHitChecks(benchmark::State& state)
{
    Stage stage;
    if (!stage.screen.view()) {
        state.SkipWithError("no headless GL view");
        return;
    }
    CSkillMgr* skills = CSkillMgr::getInstance();
    // Warm up: the search's buffers and the grid's pool reach their size.
    for (int i = 0; i < kRecordedFrames * 2; ++i)
        skills->Update(kFrameSeconds);
    double seconds = 0, checks = 0;
    uint64_t allocations = 0;
    const double hitsBefore = Stage::hits();
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<float> before = checkTimes();
        state.ResumeTiming();
        const uint64_t allocated = alloccount::allocations();
        const auto start = SteadyClock::now();
        skills->Update(kFrameSeconds);
        seconds += std::chrono::duration<double>(SteadyClock::now() - start).count();
        allocations += alloccount::allocations() - allocated;
        state.PauseTiming();
        const std::vector<float> after = checkTimes();
        for (size_t i = 0; i < after.size(); ++i)
            checks += after[i] != before[i] ? 1 : 0;
        state.ResumeTiming();
    }
    report(state, seconds, allocations, checks, Stage::hits() - hitsBefore);
}

// The areas' centres over one turn, as the skills themselves move them.
std::vector<std::vector<engine::Vec2>> recordedCentres()
{
    CSkillMgr* skills = CSkillMgr::getInstance();
    std::vector<std::vector<engine::Vec2>> centres(kRecordedFrames);
    for (auto& frame : centres) {
        skills->Update(kFrameSeconds);
        for (const auto& [uid, skill] : skills->running)
            frame.emplace_back(skill.stepRuns[0].x, skill.stepRuns[0].y);
    }
    return centres;
}

// Runs search(centre, out) for every recorded centre of a frame per iteration.
template <typename Search>
void runCandidateSearch(benchmark::State& state, Search&& search)
{
    Stage stage;
    if (!stage.screen.view()) {
        state.SkipWithError("no headless GL view");
        return;
    }
    const auto centres = recordedCentres();
    SkillHitCandidates candidates;
    double seconds = 0, found = 0;
    uint64_t allocations = 0;
    size_t frame = 0;
    for (auto _ : state) {
        const uint64_t allocated = alloccount::allocations();
        const auto start = SteadyClock::now();
        for (const engine::Vec2& centre : centres[frame]) {
            search(stage, centre, candidates);
            found += candidates.size();
        }
        seconds += std::chrono::duration<double>(SteadyClock::now() - start).count();
        allocations += alloccount::allocations() - allocated;
        benchmark::DoNotOptimize(candidates);
        frame = (frame + 1) % centres.size();
    }
    report(state, seconds, allocations, double(kSkills) * double(state.iterations()), 0);
    state.counters.erase("hits_per_frame");
    state.counters["candidates_per_frame"] = found / double(state.iterations());
}

void BM_GridCandidateSearch(benchmark::State& state)
{
    const float tileRadius = (float(kAreaRadius) + skillhit::kTilePixels / 2) / skillhit::kTilePixels;
    runCandidateSearch(state, [tileRadius](const Stage&, engine::Vec2 centre, SkillHitCandidates& out) {
        skillhit::searchTileDisk(centre, float(kAreaRadius), tileRadius, skillhit::candidateCap(0), 0, out);
    });
}

void BM_BruteForceCandidateSearch(benchmark::State& state)
{
    const float reach = float(kAreaRadius) * float(kAreaRadius);
    runCandidateSearch(state, [reach](const Stage& stage, engine::Vec2 centre, SkillHitCandidates& out) {
        out.clear();
        for (const Placed& p : stage.charas) {
            const float dx = float(p.x) - centre.x, dy = float(p.y) - centre.y;
            if (dx * dx + dy * dy < reach)
                out.insert(p.id);
        }
    });
}

void BM_BruteForceAreaChecks(benchmark::State& state)
{
    Stage stage;
    if (!stage.screen.view()) {
        state.SkipWithError("no headless GL view");
        return;
    }
    CSkillMgr* skills = CSkillMgr::getInstance();
    const auto centres = recordedCentres();
    SKILL_DAMAGE_INFO info;
    info.attackerType = kCharaType;
    info.skillId = kSkillId;
    const float reach = float(kAreaRadius) * float(kAreaRadius);
    double seconds = 0;
    uint64_t allocations = 0;
    const double hitsBefore = Stage::hits();
    size_t frame = 0;
    for (auto _ : state) {
        const uint64_t allocated = alloccount::allocations();
        const auto start = SteadyClock::now();
        for (const engine::Vec2& centre : centres[frame]) {
            for (const Placed& p : stage.charas) {
                const float dx = float(p.x) - centre.x, dy = float(p.y) - centre.y;
                if (dx * dx + dy * dy < reach) {
                    info.targetType = p.id.type;
                    info.targetIndex = p.id.index;
                    skills->ExecDamage(info);
                }
            }
        }
        seconds += std::chrono::duration<double>(SteadyClock::now() - start).count();
        allocations += alloccount::allocations() - allocated;
        frame = (frame + 1) % centres.size();
    }
    report(state, seconds, allocations, double(kSkills) * double(state.iterations()), Stage::hits() - hitsBefore);
}

} // namespace

BENCHMARK(BM_SkillHitChecks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteForceAreaChecks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridCandidateSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteForceCandidateSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

// The streamed map on a 40 x 40-piece map drawn by mapgen into a temporary folder:
// - BM_MapFrameDiagonal: one frame with the view moving diagonally across the map, 12 map pixels
//   a frame, through the camera's step (window moves, piece requests, composition into the render
//   target, placement) and the director's frame (deliveries from the loader thread, drawing); its
//   share of the 1/30 s frame budget, pieces decoded per second and heap allocations per frame.
// - BM_MapFrameStill: the same frame with the view at rest, the steady state.
// - BM_DecodePiecesOnly, the reference: decoding the same pieces and making their textures, one
//   after another on the main thread, without the map.

#include "bench/support/AllocationCounter.h"
#include "bench/support/BenchStage.h"

#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_GameScene/CCamera.h"
#include "FrameWork/FW_GameScene/CGameMap.h"
#include "FrameWork/FW_GameScene/CMapResLinkMgr.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"
#include "engine/resources/Texture2D.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Scene.h"
#include "tools/mapgen/MapGen.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

namespace {

constexpr int kMapId = 1;
constexpr int kResId = 1;
constexpr int kPieces = 40;
constexpr int kStep = 12; // map pixels per frame along each axis
constexpr float kFrameSeconds = 1.0f / 30;
constexpr double kFrameBudgetSeconds = 1.0 / 30;

using SteadyClock = std::chrono::steady_clock;

// The generated map in a temporary folder, a headless 1280 x 720 view with the map's layer.
struct Stage {
    std::filesystem::path folder = makeMap();
    benchstage::SceneStage screen{1280, 720, 1280, 720};

    Stage()
    {
        engine::FileUtils::getInstance().setSearchPaths({folder.string() + "/"});
        CMapResLinkMgr::instance()->AddResLink(kMapId, kResId, CGameMap::kKindPieces);
    }

    ~Stage()
    {
        CGameMap::instance()->Destory();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The generated map's folder. Logged while log lines still show: the stage silences them.
    static std::filesystem::path makeMap()
    {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("gc-bench-map-" + std::to_string(std::random_device()()));
        mapgen::MapDescription map;
        map.mapId = kMapId;
        map.resId = kResId;
        map.pieceCols = map.pieceRows = kPieces;
        map.water = {{20, 20, 40, 30}, {200, 150, 60, 40}};
        map.walls = {{100, 0, 2, 200}};
        map.roads = {{0, 0}, {10240, 10240}};
        std::string error;
        if (!mapgen::generatePieceMap(map, (folder / "assets").string(), error))
            engine::logText(error);
        return folder;
    }

    std::string piecePath(int col, int row) const
    {
        return (folder / "assets/map/CUTMap" / std::to_string(kResId) /
                ("pic" + std::to_string(col) + "_" + std::to_string(row) + ".jpg"))
            .string();
    }
};

Stage& stage()
{
    static Stage instance;
    return instance;
}

void BM_MapFrameDiagonal(benchmark::State& state)
{
    stage();
    CGameMap* map = CGameMap::instance();
    CCamera* camera = CCamera::instance();
    engine::Director* director = engine::Director::getInstance();
    map->loadMap(kMapId, false, 0, 0);
    const int end = kPieces * CGameMap::kPieceSize - 1280;
    int at = 0;
    size_t pieces = 0;
    double seconds = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        if (at > end) {
            // Back to the corner on a fresh picture, so every pass decodes its pieces again.
            state.PauseTiming();
            map->unLoadMap();
            map->loadMap(kMapId, false, 0, 0);
            at = 0;
            state.ResumeTiming();
        }
        const size_t before = engine::TextureCache::getInstance().getTextureCount();
        const uint64_t allocsBefore = alloccount::allocations();
        const auto start = SteadyClock::now();
        camera->focusLT(at, at);
        camera->update(kFrameSeconds);
        director->stepFrame(kFrameSeconds);
        seconds += std::chrono::duration<double>(SteadyClock::now() - start).count();
        allocations += alloccount::allocations() - allocsBefore;
        pieces += engine::TextureCache::getInstance().getTextureCount() - before;
        at += kStep;
    }
    state.counters["frame_budget_share"] = seconds / double(state.iterations()) / kFrameBudgetSeconds;
    state.counters["pieces_per_second"] = benchmark::Counter(double(pieces), benchmark::Counter::kIsRate);
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_MapFrameDiagonal)->Unit(benchmark::kMillisecond)->Iterations(600)->UseRealTime();

// The steady state: the view rests inside the window, so the map only places its sprite.
void BM_MapFrameStill(benchmark::State& state)
{
    stage();
    CGameMap* map = CGameMap::instance();
    CCamera* camera = CCamera::instance();
    engine::Director* director = engine::Director::getInstance();
    map->loadMap(kMapId, false, 0, 0);
    for (int i = 0; i < 60; ++i) {
        camera->focusLT(300, 300);
        camera->update(kFrameSeconds);
        director->stepFrame(kFrameSeconds);
    }
    const uint64_t allocsBefore = alloccount::allocations();
    for (auto _ : state) {
        camera->focusLT(300, 300);
        camera->update(kFrameSeconds);
        director->stepFrame(kFrameSeconds);
    }
    state.counters["allocs_per_frame"] =
        double(alloccount::allocations() - allocsBefore) / double(state.iterations());
}
BENCHMARK(BM_MapFrameStill)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodePiecesOnly(benchmark::State& state)
{
    const Stage& s = stage();
    int i = 0;
    for (auto _ : state) {
        const int col = i % kPieces, row = (i / kPieces) % kPieces;
        engine::Image image;
        image.initWithImageFile(s.piecePath(col, row));
        auto* texture = new engine::Texture2D();
        texture->initWithImage(image);
        texture->release();
        ++i;
    }
    state.counters["pieces_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodePiecesOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

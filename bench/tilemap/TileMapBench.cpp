// Loading the largest of the editor's maps (the island: three 58 x 47 layers, a tileset file
// beside it, tile animations) against the raw read of the same files, and drawing it against
// the frame budget of 1/30 s.
//
// BM_ReadMapFiles is the reference: reading the map and its tileset file whole. BM_ParseMap reads
// and parses them (layer data inflated). BM_BuildMap builds the scene node with the texture
// already cached; BM_BuildMapDecodingPicture decodes the tileset picture too, with
// BM_DecodePicture as its reference. BM_DrawMap's frame_budget_fraction below 1 fits the budget.

#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/tilemap/TMXTiledMap.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <string>

namespace {

constexpr double kFrameBudget = 1.0 / 30;

std::string fixture(const std::string& name) { return std::string(GC_SOURCE_DIR) + "/tests/fixtures/tmx/" + name; }
const std::string kMap = fixture("rpg/island.tmx");
const std::string kTileset = fixture("rpg/beach_tileset.tsx");
const std::string kPicture = fixture("rpg/beach_tileset.png");

// A headless view with a running scene, torn down with the caches it filled.
struct Stage {
    engine::GLView* view = engine::GLView::createHeadless(1280, 720);
    engine::Scene* scene = nullptr;

    Stage()
    {
        if (!view)
            return;
        view->setDesignResolutionSize(1280, 720, engine::ResolutionPolicy::NO_BORDER);
        engine::Director::getInstance()->setOpenGLView(view);
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
    }
    ~Stage()
    {
        engine::Director::destroyInstance();
        engine::AutoreleasePool::getInstance().clear();
        engine::TextureCache::destroyInstance();
        if (view)
            view->release();
    }
};

void BM_ReadMapFiles(benchmark::State& state)
{
    auto& files = engine::FileUtils::getInstance();
    for (auto _ : state) {
        benchmark::DoNotOptimize(files.getDataFromFile(kMap));
        benchmark::DoNotOptimize(files.getDataFromFile(kTileset));
    }
}

void BM_ParseMap(benchmark::State& state)
{
    for (auto _ : state) {
        auto map = engine::TMXMapInfo::create(kMap);
        if (!map) {
            state.SkipWithError("the map does not load");
            return;
        }
        benchmark::DoNotOptimize(map.get());
    }
}

void buildMaps(benchmark::State& state, bool decodePicture)
{
    Stage stage;
    if (!stage.view) {
        state.SkipWithError("no headless GL view");
        return;
    }
    for (auto _ : state) {
        if (decodePicture) {
            state.PauseTiming();
            engine::TextureCache::getInstance().removeAllTextures();
            state.ResumeTiming();
        }
        engine::TMXTiledMap* map = engine::TMXTiledMap::create(kMap);
        if (!map) {
            state.SkipWithError("the map does not build");
            return;
        }
        benchmark::DoNotOptimize(map);
        engine::AutoreleasePool::getInstance().clear();
    }
}

void BM_BuildMap(benchmark::State& state) { buildMaps(state, false); }
void BM_BuildMapDecodingPicture(benchmark::State& state) { buildMaps(state, true); }

void BM_DecodePicture(benchmark::State& state)
{
    for (auto _ : state) {
        engine::Image image;
        benchmark::DoNotOptimize(image.initWithImageFile(kPicture));
    }
}

// The map at twice its size fills the 1280 x 720 frame (its 928 x 752 pixels scaled), water animating.
void BM_DrawMap(benchmark::State& state)
{
    Stage stage;
    engine::TMXTiledMap* map = stage.view ? engine::TMXTiledMap::create(kMap) : nullptr;
    if (!map) {
        state.SkipWithError("no headless GL view or no map");
        return;
    }
    map->setScale(2);
    map->setPosition(-100, -700);
    stage.scene->addChild(map);
    auto* director = engine::Director::getInstance();
    director->stepFrame(0);
    glFinish();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        director->stepFrame(float(kFrameBudget));
        glFinish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double frameTime = seconds / double(state.iterations());
    state.counters["frame_ms"] = frameTime * 1000;
    state.counters["frame_budget_fraction"] = frameTime / kFrameBudget;
    state.counters["tiles_drawn"] = double(director->getRenderer()->getDrawnQuadCount());
    state.counters["draw_calls"] = double(director->getRenderer()->getDrawCallCount());
}

} // namespace

BENCHMARK(BM_ReadMapFiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodePicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildMapDecodingPicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawMap)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// The map units' view update on a 12,800 x 12,800-pixel map with 10,000 units scattered over it,
// the camera gliding back and forth along the diagonal (about 12 map pixels a frame), a 960 x 640
// window. One iteration is one cycle of seven frames, so it holds exactly one update that removes
// the units that left the view and shows those of the cells around it.
// - BM_UnitViewUpdate: through the map's per-frame call into its unit driver (the cell index).
// - BM_UnitLinearScan, the reference: the same removal, then every unit of the map offered for
//   showing (each tested against the view), as a manager without the cell index would.
// - BM_UnitViewUpdateStill and BM_UnitLinearScanStill: the same with the camera at rest in the
//   middle of the map, the steady state, where nothing may be allocated.
// Both create and delete the characters through the character manager; heap allocations per cycle
// and the characters shown are reported (the scan shows a few more: it takes every unit in the
// camera's margin, the cells end one column short of it on the right).

#include "bench/support/AllocationCounter.h"
#include "bench/support/BenchStage.h"

#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_GameScene/CCamera.h"
#include "FrameWork/FW_GameScene/CGameMap.h"
#include "FrameWork/FW_GameScene/CMapResLinkMgr.h"
#include "FrameWork/FW_GameScene/CMapUnitMgr.h"
#include "FrameWork/FW_GameScene/MapBlockFile.h"
#include "FrameWork/FW_GameScene/MapPeers.h"
#include "FrameWork/chara/CCharaMgr.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Scene.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

constexpr int kMapId = 7;
constexpr int kResId = 7;
constexpr int kTiles = 400; // 12,800 pixels a side
constexpr int kMapPixels = kTiles * CGameMap::kTileSize;
constexpr int kUnits = 10000;
constexpr int kStep = 12;

// The map's block file and its 10,000 units in a temporary folder, a headless window with layers.
struct Stage {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gc-bench-units-" + std::to_string(std::random_device()()));
    benchstage::SceneStage screen{960, 640, 960, 640};

    Stage()
    {
        engine::FileUtils::getInstance().setSearchPaths({folder.string() + "/"});
        CMapResLinkMgr::instance()->AddResLink(kMapId, kResId, CGameMap::kKindPieces);
        writeBlockFile();
        loadUnits();
        CGameMap::instance()->loadMap(kMapId, false, 0, 0);
    }

    ~Stage()
    {
        CGameMap::instance()->Destory();
        CCharaMgr::destroyInstance();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void writeBlockFile() const
    {
        MapBlockData block;
        block.hasTag = true;
        block.version = MapBlockData::kNewestVersion;
        block.cols = block.rows = kTiles;
        block.width = block.height = kMapPixels;
        block.grid.assign(size_t(kTiles) * size_t(kTiles), 0);
        const std::filesystem::path path =
            folder / "assets/map/CUTMap" / std::to_string(kResId) / (std::to_string(kMapId) + "_block.bin");
        std::filesystem::create_directories(path.parent_path());
        writeMapBlockFile(block).SaveToFile(path.string());
    }

    static void loadUnits()
    {
        MapUnitFile file;
        MapData& map = file.maps.emplace_back();
        map.mapId = kMapId;
        map.resId = kResId;
        std::mt19937 random(23);
        std::uniform_int_distribution<int> at(0, kMapPixels - 1);
        for (int i = 0; i < kUnits; ++i)
            map.units.push_back({kMapId * 100 + i, kMapId, i % 7 == 0 ? CMapUnitMgr::kTypeJump : 0, 2, at(random),
                                 at(random)});
        const CDataWriteBuff bytes = writeMapUnitFile(file);
        CMapUnitMgr::getInstance()->loadAllUnitDataFromBytes(bytes.GetData(), unsigned(bytes.GetLength()));
    }
};

Stage& stage()
{
    static Stage instance;
    return instance;
}

// The camera's target glides along the diagonal and turns at the map's ends.
class Glide {
public:
    void step()
    {
        _at += _direction * kStep;
        if (_at <= 0 || _at >= kMapPixels) {
            _direction = -_direction;
            _at += 2 * _direction * kStep;
        }
        CCamera::instance()->checkBorder(_at, _at);
    }

private:
    int _at = 0;
    int _direction = 1;
};

// The camera held in the middle of the map.
struct Rest {
    void step() const { CCamera::instance()->checkBorder(kMapPixels / 2, kMapPixels / 2); }
};

template <typename Camera, typename Frame>
void runCycles(benchmark::State& state, Frame&& frame)
{
    stage();
    Camera camera;
    // Warm up through one crossing, so the character manager's tables have grown.
    for (int i = 0; i < 2 * kMapPixels / kStep; ++i) {
        camera.step();
        frame();
    }
    const uint64_t before = alloccount::allocations();
    size_t shown = 0;
    for (auto _ : state) {
        for (int f = 0; f < 7; ++f) {
            camera.step();
            frame();
        }
        shown += CMapUnitMgr::getInstance()->shownUnits().size();
    }
    state.counters["allocs_per_cycle"] = double(alloccount::allocations() - before) / double(state.iterations());
    state.counters["units_shown"] = double(shown) / double(state.iterations());
}

void viewUpdate() { mapPeers().updateUnits(); }

// Every seventh frame, as the driver does.
void linearScan()
{
    static int frame = 0;
    if (++frame % 7 != 0)
        return;
    CMapUnitMgr* units = CMapUnitMgr::getInstance();
    units->removeCurObj();
    for (const UnitInfo& unit : units->allMaps().at(kMapId).units)
        units->addObj(unit);
}

void BM_UnitViewUpdate(benchmark::State& state) { runCycles<Glide>(state, viewUpdate); }
BENCHMARK(BM_UnitViewUpdate)->Unit(benchmark::kMicrosecond);

void BM_UnitLinearScan(benchmark::State& state) { runCycles<Glide>(state, linearScan); }
BENCHMARK(BM_UnitLinearScan)->Unit(benchmark::kMicrosecond);

void BM_UnitViewUpdateStill(benchmark::State& state) { runCycles<Rest>(state, viewUpdate); }
BENCHMARK(BM_UnitViewUpdateStill)->Unit(benchmark::kMicrosecond);

void BM_UnitLinearScanStill(benchmark::State& state) { runCycles<Rest>(state, linearScan); }
BENCHMARK(BM_UnitLinearScanStill)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

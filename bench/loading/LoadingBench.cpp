// The loaders on packs written to a temporary storage folder:
// - GetAnimation of a cached animation (with its reference bookkeeping) against the bare
//   animation-cache look-up;
// - a release pass over 1,000 entries, walking only and releasing 31 loaded lists, as a share of
//   the 1/30 s frame budget;
// - 200 map pieces (256 x 256 JPEG) through the image queue against the same pieces handed to the
//   texture loader all at once.

#include "FrameWork/FW_Loader/CAsynMgr.h"
#include "FrameWork/FW_Loader/CLoadMgr.h"
#include "FrameWork/FW_Loader/CSmartResMgr.h"
#include "GameRes/AssetsPackSetWriter.h"
#include "GameRes/AssetsUtils.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/platform/GLView.h"
#include "engine/resources/AnimationCache.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "FrameWork/FW_Util/MyUtils.h"
#include "tests/engine/resources/ResourceFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

namespace {

constexpr int kPieces = 200;
constexpr int kPieceSide = 256;
constexpr int kEntries = 1000;
// Tied to the manager's own limit, so the release benchmark prepares exactly as many loaded lists
// as one pass may release, even if that limit changes.
constexpr int kLists = CSmartResMgr::kMaxReleasesPerPass;
constexpr double kFrameBudgetSeconds = 1.0 / 30;

using SteadyClock = std::chrono::steady_clock;

std::string numbered(const char* format, int n)
{
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// A sheet of one 4 x 4 frame "<stem>_000.png".
std::string oneFrameSheet(const std::string& stem)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict><key>" +
           stem + "_000.png</key><dict><key>frame</key><string>{{0,0},{4,4}}</string><key>offset</key>"
                  "<string>{0,0}</string><key>sourceSize</key><string>{4,4}</string></dict></dict>"
                  "<key>metadata</key><dict><key>format</key><integer>1</integer></dict></dict></plist>";
}

std::string mapPiece(int index, std::mt19937& random)
{
    std::vector<uint8_t> rgb(size_t(kPieceSide) * kPieceSide * 3);
    // p / 3 is the pixel, its remainder by 256 the column and its quotient the row, so the three
    // channels share one gradient and differ by the noise. For piece 3, p = 770 is column 0 of row
    // 1: (0 + 1 + 24) / 2 = 12, plus 0 to 15. Sums above 255 wrap in the cast.
    for (size_t p = 0; p < rgb.size(); ++p)
        rgb[p] = uint8_t((p / 3 % kPieceSide + p / 3 / kPieceSide + index * 8) / 2 + random() % 16);
    return resfixtures::encodeJPEG(kPieceSide, kPieceSide, 3, rgb, 85);
}

// The storage folder with its packs, opened through the file layer, and a headless GL context.
struct Storage {
    std::filesystem::path folder;
    engine::GLView* view = nullptr;

    // The order matters: the pack must be finished before the file layer is pointed at the folder,
    // and the GL view must exist before a benchmark makes a texture.
    Storage()
    {
        folder = std::filesystem::temp_directory_path() / ("gc-bench-loading-" + std::to_string(std::random_device()()));
        const std::string assets = (folder / "assets").string() + "/";
        std::filesystem::create_directories(assets);
        CAssetsPackSetWriter writer(assets);
        const std::string png = resfixtures::rgbaPNG2x2();
        auto add = [&writer](const std::string& key, const std::string& bytes) {
            writer.addFile(1, key, bytes.data(), uint32_t(bytes.size()));
        };
        add("#effect/fire.plist", oneFrameSheet("fire"));
        add("#effect/fire.png", png);
        for (int i = 0; i < kLists; ++i) {
            add("#effect/" + numbered("list%03d", i) + ".plist", oneFrameSheet(numbered("list%03d", i)));
            add("#effect/" + numbered("list%03d", i) + ".png", png);
        }
        // The fixed seed gives the same noise in every run, so the timings of different runs
        // decode the same pixels.
        std::mt19937 random(42);
        for (int i = 0; i < kPieces; ++i)
            add(pieceKey(i), mapPiece(i, random));
        writer.finish({});

        // Every pass and every image logs a line; they are formatted as usual but not printed.
        engine::setLogSink([](std::string_view) {});
        engine::markMainThread();
        view = engine::GLView::createHeadless(64, 64);
        MyUtils_setSDCardPath(folder.string() + "/", true);
        CAssetsUtils::installFileHooks();
    }

    // The loading managers go first, then the queue is drained so that callbacks still waiting run
    // while the caches exist. The view is released after the texture cache, because deleting
    // textures needs its GL context.
    ~Storage()
    {
        CLoadMgr::destroyInstance();
        CAsynMgr::destroyInstance();
        CSmartResMgr::destroyInstance();
        engine::drainMainThreadQueue();
        engine::AnimationCache::destroyInstance();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        CAssetsUtils::destroyInstance();
        if (view)
            view->release();
        engine::setLogSink({});
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Spreads the pieces over 20 columns: piece 45 gets column 45 % 20 = 5 and row 45 / 20 = 2,
    // which gives "#map/CUTMap/1/pic5_2.jpg". The pack writer and both loading benchmarks take
    // their keys from here, so they cannot drift apart.
    static std::string pieceKey(int i) { return "#map/CUTMap/1/" + numbered("pic%d_", i % 20) + std::to_string(i / 20) + ".jpg"; }
};

// Built on the first call and shared after that, since the benchmark library may call a function
// several times to settle its iteration count. Each benchmark calls this before it touches a
// manager or a cache, and the destructor runs at program exit.
Storage& storage()
{
    static Storage instance;
    return instance;
}

void BM_GetAnimationCached(benchmark::State& state)
{
    storage();
    CLoadMgr& loader = *CLoadMgr::getInstance();
    CLoadMgr::PlistName held{};
    // This first call loads the sheet from the pack, so the loop below meets an animation that is
    // already cached.
    if (!loader.GetAnimation("fire", "effect", held, false)) {
        state.SkipWithError("the animation did not load");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(loader.GetAnimation("fire", "effect", held, false));
    CSmartResMgr::getInstance()->DecPlistRef(held);
}

// The reference: the animation cache alone.
void BM_AnimationCacheLookup(benchmark::State& state)
{
    storage();
    CLoadMgr::PlistName held{};
    CLoadMgr::getInstance()->GetAnimation("fire", "effect", held, false);
    const std::string name = "fire";
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::AnimationCache::getInstance().getAnimation(name));
    CSmartResMgr::getInstance()->DecPlistRef(held);
}

// Takes the total of the whole run: 0.5 s over 1,000 iterations is 0.5 ms each, or 0.015 of the
// 33.3 ms budget. Call it after the loop, when the iteration count is final.
void reportFrameShare(benchmark::State& state, double seconds)
{
    state.counters["frame_budget_share"] = seconds / double(state.iterations()) / kFrameBudgetSeconds;
}

// 1,000 referenced entries: the pass walks them all and releases nothing.
void BM_ReleasePassWalk(benchmark::State& state)
{
    storage();
    CSmartResMgr& refs = *CSmartResMgr::getInstance();
    // Drops entries left by an earlier benchmark or an earlier call of this one, which would
    // lengthen the walk. The manager itself survives, as refs stays in use.
    refs.Destroy();
    for (int i = 0; i < kEntries; ++i)
        refs.AddPlistRef(numbered("effect/held%04d.plist", i));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        refs.UpdatePlistRes(false);
        seconds += std::chrono::duration<double>(SteadyClock::now() - start).count();
    }
    reportFrameShare(state, seconds);
    refs.Destroy();
}

// 1,000 unreferenced entries, the first 31 of them loaded lists with frames and textures: the
// pass stops after releasing those.
void BM_ReleasePassRelease(benchmark::State& state)
{
    storage();
    CSmartResMgr& refs = *CSmartResMgr::getInstance();
    CLoadMgr& loader = *CLoadMgr::getInstance();
    double seconds = 0;
    for (auto _ : state) {
        // The pass uses up the loaded lists, so each iteration rebuilds the 1,000 entries with the
        // timer paused.
        state.PauseTiming();
        refs.Destroy();
        // Loads list000 to list030 from the pack. The names from list031 on have no file there and
        // are only registered.
        for (int i = 0; i < kLists; ++i)
            loader.LoadPlist("effect/" + numbered("list%03d", i) + ".plist", false);
        for (int i = kLists; i < kEntries; ++i)
            refs.AddPlistRef("effect/" + numbered("list%03d", i) + ".plist");
        // One decrement per entry takes back the reference that LoadPlist or AddPlistRef gave it,
        // which leaves them all open to release.
        for (int i = 0; i < kEntries; ++i)
            refs.DecPlistRef("effect/" + numbered("list%03d", i) + ".plist");
        state.ResumeTiming();
        // The clock is read inside the resumed span, so the reported share leaves out the cost of
        // pausing and resuming the timer.
        const auto start = SteadyClock::now();
        refs.UpdatePlistRes(false);
        seconds += std::chrono::duration<double>(SteadyClock::now() - start).count();
    }
    reportFrameShare(state, seconds);
    refs.Destroy();
}

// Drains the main-thread queue until the condition holds; the main thread's own time goes to mainUs.
template <typename Done>
void drainUntil(Done done, double& mainUs)
{
    while (!done()) {
        const auto start = SteadyClock::now();
        const size_t ran = engine::drainMainThreadQueue();
        mainUs += std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count();
        // Yielding on an empty queue leaves the processor to the loader thread. The yield lies
        // outside the measured span, though the empty drain before it counts.
        if (ran == 0)
            std::this_thread::yield();
    }
}

void BM_QueueLoadMapPieces(benchmark::State& state)
{
    storage();
    CLoadMgr& loader = *CLoadMgr::getInstance();
    auto& textures = engine::TextureCache::getInstance();
    double mainUs = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPieces; ++i)
            loader.AddAsynImage(Storage::pieceKey(i));
        loader.StartAsynLoad();
        drainUntil([] { return CAsynMgr::getInstance()->isLoaded(); }, mainUs);
        // Empties the cache so that the next iteration decodes the pieces again instead of finding
        // them there.
        textures.removeAllTextures();
    }
    state.SetItemsProcessed(state.iterations() * kPieces);
    state.counters["main_us_per_piece"] = mainUs / double(state.iterations() * kPieces);
}

// The reference: every piece handed to the texture loader at once.
void BM_LoaderThreadMapPieces(benchmark::State& state)
{
    storage();
    auto& textures = engine::TextureCache::getInstance();
    double mainUs = 0;
    for (auto _ : state) {
        // The callbacks hold a reference to done, so the drain must see all 200 of them before
        // this variable goes out of scope. A plain int is enough as long as they run on this
        // thread, within the drain. They ignore the texture they are given, so a failed piece that
        // reports back counts too.
        int done = 0;
        for (int i = 0; i < kPieces; ++i)
            textures.addImageAsync(Storage::pieceKey(i), [&done](engine::Texture2D*) { ++done; });
        drainUntil([&done] { return done == kPieces; }, mainUs);
        textures.removeAllTextures();
    }
    state.SetItemsProcessed(state.iterations() * kPieces);
    state.counters["main_us_per_piece"] = mainUs / double(state.iterations() * kPieces);
}

} // namespace

BENCHMARK(BM_GetAnimationCached);
BENCHMARK(BM_AnimationCacheLookup);
BENCHMARK(BM_ReleasePassWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReleasePassRelease)->Unit(benchmark::kMicrosecond);
// Measured in wall-clock time, because the main thread's CPU time would leave out the work done on
// the loader thread.
BENCHMARK(BM_QueueLoadMapPieces)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoaderThreadMapPieces)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

// Loads N generated 256x256 JPEG map pieces into the texture cache, synchronously and through the
// loader thread, in the same run. "main_us_per_piece" is the main thread's own cost: all of it for
// the synchronous path, only the uploads and callbacks (inside the drains) for the asynchronous one.

#include "engine/base/MainThread.h"
#include "engine/base/Ref.h"
#include "engine/platform/GLView.h"
#include "engine/resources/TextureCache.h"
#include "tests/engine/resources/ResourceFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace {

// Compares two paths into the one texture cache on the same set of files. The pieces are written
// once to a temp folder, along with setting up the headless view and the search path, when a
// benchmark first asks for them, and both benchmarks share them. Each iteration loads the whole
// set and then empties the cache, so the next one starts from the same state.
constexpr int kPieces = 32;
constexpr int kSide = 256;

using Clock = std::chrono::steady_clock;

struct Pieces {
    std::filesystem::path folder;
    std::vector<std::string> names;
    engine::GLView* view = nullptr;

    Pieces()
    {
        folder = std::filesystem::temp_directory_path() / ("gc-bench-pieces-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(folder);
        std::mt19937 random(42);
        for (int i = 0; i < kPieces; ++i) {
            // A smooth gradient with some noise compresses like real map art.
            std::vector<uint8_t> rgb(size_t(kSide) * kSide * 3);
            // Column plus row plus a shift per piece, halved, then noise of 0 to 15 for each
            // channel: piece 1 at column 10, row 20 gives (10 + 20 + 8) / 2 = 19 before the noise.
            // Sums past 255 wrap in the cast.
            for (size_t p = 0; p < rgb.size(); ++p)
                rgb[p] = uint8_t((p / 3 % kSide + p / 3 / kSide + i * 8) / 2 + random() % 16);
            // Piece 13 becomes 1_5.jpg.
            const std::string name = std::to_string(i / 8) + "_" + std::to_string(i % 8) + ".jpg";
            std::ofstream(folder / name, std::ios::binary) << resfixtures::encodeJPEG(kSide, kSide, 3, rgb, 85);
            names.push_back(name);
        }
        engine::markMainThread();
        view = engine::GLView::createHeadless(64, 64);
        engine::FileUtils::getInstance().setSearchPaths({folder.string()});
    }

    ~Pieces()
    {
        // What is still queued runs after the cache is gone but while the view is still held.
        engine::TextureCache::destroyInstance();
        engine::drainMainThreadQueue();
        if (view)
            view->release();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Pieces& pieces()
{
    static Pieces instance;
    return instance;
}

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void BM_SynchronousLoad(benchmark::State& state)
{
    auto& set = pieces();
    auto& cache = engine::TextureCache::getInstance();
    double mainUs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const auto& name : set.names)
            benchmark::DoNotOptimize(cache.addImage(name));
        mainUs += microseconds(Clock::now() - start);
        cache.removeAllTextures();
    }
    state.SetItemsProcessed(state.iterations() * kPieces);
    state.counters["main_us_per_piece"] = mainUs / double(state.iterations() * kPieces);
}

void BM_LoaderThreadLoad(benchmark::State& state)
{
    auto& set = pieces();
    auto& cache = engine::TextureCache::getInstance();
    double mainUs = 0;
    for (auto _ : state) {
        // The callbacks hold a reference to this local, so the wait below must see all kPieces of
        // them run before it goes out of scope.
        int done = 0;
        for (const auto& name : set.names)
            cache.addImageAsync(name, [&done](engine::Texture2D* texture) {
                benchmark::DoNotOptimize(texture);
                ++done;
            });
        while (done < kPieces) {
            const auto start = Clock::now();
            const size_t ran = engine::drainMainThreadQueue();
            // Empty drains are added too, so polling counts as main-thread cost; the yield does
            // not.
            mainUs += microseconds(Clock::now() - start);
            if (ran == 0)
                std::this_thread::yield();
        }
        cache.removeAllTextures();
    }
    state.SetItemsProcessed(state.iterations() * kPieces);
    state.counters["main_us_per_piece"] = mainUs / double(state.iterations() * kPieces);
}

} // namespace

// Real time, because the loader thread's work does not show in the main thread's CPU time.
BENCHMARK(BM_SynchronousLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoaderThreadLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

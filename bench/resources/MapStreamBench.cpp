// A map of 40 x 40 pieces of 256 x 256 pixels scrolled diagonally over a 960 x 540 view, its
// pieces loaded as they come into view and dropped as they leave, at 60 frames a second.
// Counters: the main thread's engine time per frame (mean_ms, max_ms: the cliff a burst of
// finished loads makes), the GL's time per frame apart (gl_ms) and the pieces shown at the end. Pieces that leave the view are taken off the map
// and their pictures stay cached. Modes, in the same run: 0 loads each piece on the
// main thread when it enters the view, 1 loads asynchronously and hands every finished load to GL
// in the frame it finished (no budget), 2 the same within the per-frame hand-over budget.

#include "engine/base/MainThread.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/resources/ResourceFixtures.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

namespace {

constexpr int kPiecesPerSide = 40;
constexpr int kSide = 256;
constexpr int kFrames = 240;
constexpr float kStep = 12;  // pixels per frame along each axis

using Clock = std::chrono::steady_clock;

struct PieceFiles {
    std::filesystem::path folder;

    PieceFiles()
    {
        folder = std::filesystem::temp_directory_path() / ("gc-bench-map-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(folder);
        // Sixteen pictures with alpha (so they are premultiplied), each behind a hundred names:
        // every piece is read and decoded on its own.
        std::mt19937 random(42);
        std::vector<std::string> pictures;
        for (int k = 0; k < 16; ++k) {
            resfixtures::PngLayout layout;
            layout.width = layout.height = kSide;
            layout.rows.resize(size_t(kSide) * kSide * 4);
            for (size_t p = 0; p < layout.rows.size(); ++p)
                layout.rows[p] = uint8_t((p % 4 == 3) ? 200 + random() % 56 : (p / 4 % kSide + k * 16) / 2 + random() % 8);
            pictures.push_back(resfixtures::encodePNG(layout));
        }
        for (int y = 0; y < kPiecesPerSide; ++y)
            for (int x = 0; x < kPiecesPerSide; ++x)
                std::ofstream(folder / name(x, y), std::ios::binary) << pictures[size_t((x + y * 3) % 16)];
    }
    ~PieceFiles()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    static std::string name(int x, int y) { return std::to_string(y) + "_" + std::to_string(x) + ".png"; }
};

const PieceFiles& files()
{
    static const PieceFiles pieces;
    return pieces;
}

struct MapStage {
    engine::GLView* view = engine::GLView::createHeadless(960, 540);
    engine::Node* map = nullptr;
    std::map<std::pair<int, int>, engine::RefPtr<engine::Sprite>> shown;
    std::map<std::pair<int, int>, bool> requested;
    int mode;

    explicit MapStage(int loadMode) : mode(loadMode)
    {
        if (!view)
            return;
        engine::markMainThread();
        view->setDesignResolutionSize(960, 540, engine::ResolutionPolicy::NO_BORDER);
        auto* director = engine::Director::getInstance();
        director->setOpenGLView(view);
        auto* scene = engine::Scene::create();
        director->runWithScene(scene);
        map = engine::Node::create();
        scene->addChild(map);
        engine::FileUtils::getInstance().setSearchPaths({files().folder.string()});
        engine::TextureCache::getInstance().setHandOverBudget(
            mode == 1 ? 1e9 : engine::TextureCache::DEFAULT_HAND_OVER_BUDGET_MS);
    }
    ~MapStage()
    {
        shown.clear();
        engine::TextureCache::destroyInstance();
        engine::drainMainThreadQueue();
        engine::Director::destroyInstance();
        engine::AutoreleasePool::getInstance().clear();
        if (view)
            view->release();
    }

    void show(int x, int y, engine::Texture2D* texture)
    {
        if (!texture)
            return;
        auto* sprite = engine::Sprite::createWithTexture(texture);
        sprite->setAnchorPoint({0, 0});
        sprite->setPosition(float(x * kSide), float(y * kSide));
        map->addChild(sprite);
        shown[{x, y}] = sprite;
    }

    // The pieces the view covers when the map has scrolled by `offset`, one piece of margin.
    void update(float offset)
    {
        map->setPosition(-offset, -offset);
        const int first = std::max(0, int(offset) / kSide - 1);
        const int lastX = std::min(kPiecesPerSide - 1, int(offset + 960) / kSide + 1);
        const int lastY = std::min(kPiecesPerSide - 1, int(offset + 540) / kSide + 1);
        auto& cache = engine::TextureCache::getInstance();
        for (auto it = shown.begin(); it != shown.end();) {
            const auto [x, y] = it->first;
            if (x >= first && x <= lastX && y >= first && y <= lastY) {
                ++it;
                continue;
            }
            // The picture stays cached: deleting textures still in the GL's queue stalls the
            // software GL the benchmark runs on, which would measure the driver, not the loads.
            it->second->removeFromParent();
            requested.erase(it->first);
            it = shown.erase(it);
        }
        for (int y = first; y <= lastY; ++y)
            for (int x = first; x <= lastX; ++x) {
                if (requested[{x, y}])
                    continue;
                requested[{x, y}] = true;
                if (mode == 0)
                    show(x, y, cache.addImage(PieceFiles::name(x, y)));
                else
                    cache.addImageAsync(PieceFiles::name(x, y), [this, x, y](engine::Texture2D* texture) {
                        if (requested.count({x, y}))
                            show(x, y, texture);
                    });
            }
    }
};

void BM_DiagonalScrollOverStreamedPieces(benchmark::State& state)
{
    files();
    double totalMs = 0, maxMs = 0, glMs = 0;
    size_t frames = 0, pieces = 0;
    for (auto _ : state) {
        MapStage stage(int(state.range(0)));
        if (!stage.view) {
            state.SkipWithError("no headless GL view");
            return;
        }
        auto* director = engine::Director::getInstance();
        // The programs (as the host builds them at launch) and the first view's pieces are made
        // before measuring.
        engine::GLProgramCache::getInstance()->loadDefaultGLPrograms();
        stage.update(0);
        for (int wait = 0; wait < 1000 && stage.shown.size() < stage.requested.size(); ++wait) {
            director->stepFrame(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (int frame = 1; frame <= kFrames; ++frame) {
            const auto start = Clock::now();
            stage.update(float(frame) * kStep);
            director->stepFrame(1.0f / 60);
            const auto submitted = Clock::now();
            glFinish();  // the GL's own time apart, and no frames piling up in its queue
            const double ms = std::chrono::duration<double, std::milli>(submitted - start).count();
            totalMs += ms;
            maxMs = std::max(maxMs, ms);
            glMs += std::chrono::duration<double, std::milli>(Clock::now() - submitted).count();
            ++frames;
            // The rest of the frame interval belongs to the loader threads.
            std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
        }
        pieces = stage.shown.size();
    }
    state.counters["mean_ms"] = totalMs / double(frames);
    state.counters["max_ms"] = maxMs;
    state.counters["gl_ms"] = glMs / double(frames);
    state.counters["pieces_shown"] = double(pieces);
}

} // namespace

BENCHMARK(BM_DiagonalScrollOverStreamedPieces)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// Frame time of 10,000 sprites from one texture sheet, drawn headless, against the frame budget
// of 1/30 s. Counter frame_budget_fraction = measured frame time / (1/30 s): below 1 fits the budget.
// The argument is the sprites' size in texels (32: game-sized sprites, whose cost is mostly pixel
// fill; 2: the per-sprite cost of visiting, batching and submitting).

#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSprites = 10000;
constexpr double kFrameBudget = 1.0 / 30;

// A 256 x 256 sheet of 16 frames of 64 x 64, each its own colour.
engine::Texture2D* makeSheet()
{
    std::vector<uint8_t> pixels(256 * 256 * 4);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            uint8_t* p = &pixels[size_t(y * 256 + x) * 4];
            const int frame = (y / 64) * 4 + x / 64;
            p[0] = uint8_t(frame * 16);
            p[1] = uint8_t(255 - frame * 16);
            p[2] = uint8_t((x + y) & 0xFF);
            p[3] = 255;
        }
    auto* sheet = new engine::Texture2D();
    sheet->initWithData(pixels.data(), pixels.size(), engine::PixelFormat::RGBA8888, 256, 256, true);
    return sheet;
}

struct Stage {
    engine::GLView* view = engine::GLView::createHeadless(1280, 720);
    std::vector<engine::Sprite*> sprites;

    explicit Stage(int spriteSize)
    {
        if (!view)
            return;
        view->setDesignResolutionSize(960, 540, engine::ResolutionPolicy::NO_BORDER);
        auto* director = engine::Director::getInstance();
        director->setOpenGLView(view);
        auto* scene = engine::Scene::create();
        director->runWithScene(scene);
        engine::Texture2D* sheet = makeSheet();
        std::srand(7);
        for (int i = 0; i < kSprites; ++i) {
            const int frame = i % 16;
            auto* sprite = engine::Sprite::createWithTexture(
                sheet, engine::Rect(float(frame % 4 * 64), float(frame / 4 * 64), float(spriteSize), float(spriteSize)));
            sprite->setPosition(float(std::rand() % 960), float(std::rand() % 540));
            sprite->setRotation(float(std::rand() % 360));
            scene->addChild(sprite);
            sprites.push_back(sprite);
        }
        sheet->release();
    }
    ~Stage()
    {
        engine::Director::destroyInstance();
        engine::AutoreleasePool::getInstance().clear();
        if (view)
            view->release();
    }
};

void runFrames(benchmark::State& state, bool moving)
{
    Stage stage(int(state.range(0)));
    if (!stage.view) {
        state.SkipWithError("no headless GL view");
        return;
    }
    auto* director = engine::Director::getInstance();
    director->stepFrame(0);  // programs and buffers are made on the first frame
    glFinish();
    double seconds = 0;
    int frame = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (moving) {
            // Every sprite moves every frame, about its place: the scene stays in view, so no
            // frame gets cheaper by drawing fewer sprites.
            const engine::Vec2 step(float(frame % 3) - 1, frame % 2 ? -1.0f : 1.0f);
            for (engine::Sprite* sprite : stage.sprites)
                sprite->setPosition(sprite->getPosition() + step);
        }
        director->stepFrame(float(kFrameBudget));
        glFinish();  // count the drawing itself, not just its submission
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++frame;
    }
    const double frameTime = seconds / double(state.iterations());
    state.counters["frame_ms"] = frameTime * 1000;
    state.counters["frame_budget_fraction"] = frameTime / kFrameBudget;
    state.counters["draw_calls"] = double(director->getRenderer()->getDrawCallCount());
    state.counters["sprites"] = kSprites;
}

void BM_TenThousandSpritesMoving(benchmark::State& state) { runFrames(state, true); }
void BM_TenThousandSpritesStill(benchmark::State& state) { runFrames(state, false); }

} // namespace

BENCHMARK(BM_TenThousandSpritesMoving)->Arg(32)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenThousandSpritesStill)->Arg(32)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

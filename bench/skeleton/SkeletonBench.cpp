// Frame time of 200 animated armatures of the full character (update and draw, headless) against
// 200 plain sprites playing a frame animation from the same atlas, and the frame budget of 1/30 s.
// Counters: frame_ms, frame_budget_fraction (below 1 fits the budget), draw_calls, quads and
// triangles drawn, allocations_per_frame (the steady state allocates nothing). The drawing is
// software GL here: on a busy machine frame_ms follows the load, the CPU time is ours.

#include "dragonbones/ArmatureNode.h"
#include "dragonbones/Factory.h"
#include "engine/actions/ActionGroups.h"
#include "engine/actions/Animate.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/Renderer.h"
#include "engine/resources/Animation.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// The counting operator new below hands out malloc'ed memory and its delete frees it; GCC cannot
// see that the two belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<size_t> gAllocations{0};

} // namespace

void* operator new(size_t size)
{
    if (gCounting.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

constexpr int kCount = 200;
constexpr double kFrameBudget = 1.0 / 30;
const std::string kFixture = std::string(GC_SOURCE_DIR) + "/tests/fixtures/dragonbones/mecha_1002_101d_show/mecha_1002_101d_show";

struct Stage {
    engine::GLView* view = engine::GLView::createHeadless(1280, 720);
    engine::Scene* scene = nullptr;

    Stage()
    {
        if (!view)
            return;
        view->setDesignResolutionSize(960, 540, engine::ResolutionPolicy::NO_BORDER);
        auto* director = engine::Director::getInstance();
        director->setOpenGLView(view);
        scene = engine::Scene::create();
        director->runWithScene(scene);
        std::srand(7);
    }
    ~Stage()
    {
        dragonbones::Factory::destroyInstance();
        engine::Director::destroyInstance();
        engine::AutoreleasePool::getInstance().clear();
        if (view)
            view->release();
    }
    void place(engine::Node* node) const
    {
        node->setPosition(float(std::rand() % 960), float(std::rand() % 540));
        node->setScale(0.2f);
        scene->addChild(node);
    }
};

void measure(benchmark::State& state)
{
    auto* director = engine::Director::getInstance();
    for (int i = 0; i < 30; ++i)
        director->stepFrame(float(kFrameBudget)); // programs, buffers and pools are made early on
    glFinish();
    double seconds = 0;
    size_t allocations = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        gAllocations = 0;
        gCounting = true;
        director->stepFrame(float(kFrameBudget));
        gCounting = false;
        allocations += gAllocations;
        glFinish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double frameTime = seconds / double(state.iterations());
    state.counters["frame_ms"] = frameTime * 1000;
    state.counters["frame_budget_fraction"] = frameTime / kFrameBudget;
    state.counters["draw_calls"] = double(director->getRenderer()->getDrawCallCount());
    state.counters["quads"] = double(director->getRenderer()->getDrawnQuadCount());
    state.counters["triangles"] = double(director->getRenderer()->getDrawnTriangleCount());
    state.counters["allocations_per_frame"] = double(allocations) / double(state.iterations());
}

void BM_AnimatedArmatures(benchmark::State& state)
{
    Stage stage;
    dragonbones::Factory& factory = dragonbones::Factory::getInstance();
    if (!stage.view || !factory.loadSkeletonFile(kFixture + "_ske.json") ||
        !factory.loadTextureAtlasFile(kFixture + "_tex.json")) {
        state.SkipWithError("no headless GL view or no character");
        return;
    }
    for (int i = 0; i < kCount; ++i) {
        dragonbones::ArmatureNode* node = factory.buildArmatureNode("mecha_1002_101d", "mecha_1002_101d_show");
        node->getArmature().advanceTime(float(std::rand() % 320) / 100); // not all in step
        stage.place(node);
    }
    measure(state);
}

// The reference: one sprite per character cycling through the atlas's pictures.
void BM_FrameAnimatedSprites(benchmark::State& state)
{
    Stage stage;
    dragonbones::Factory& factory = dragonbones::Factory::getInstance();
    if (!stage.view || !factory.loadTextureAtlasFile(kFixture + "_tex.json")) {
        state.SkipWithError("no headless GL view or no atlas");
        return;
    }
    const auto atlas = factory.getTextureAtlas("mecha_1002_101d_show");
    std::vector<engine::SpriteFrame*> frames;
    for (const dragonbones::TextureRegion& region : atlas->data().regions)
        frames.push_back(engine::SpriteFrame::createWithTexture(atlas->texture(), region.rect));
    engine::Animation* animation = engine::Animation::createWithSpriteFrames(frames, 1.0f / 25);
    for (int i = 0; i < kCount; ++i) {
        auto* sprite = engine::Sprite::createWithSpriteFrame(frames[size_t(i) % frames.size()]);
        sprite->runAction(engine::RepeatForever::create(engine::Animate::create(animation)));
        stage.place(sprite);
    }
    measure(state);
}

} // namespace

BENCHMARK(BM_AnimatedArmatures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAnimatedSprites)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

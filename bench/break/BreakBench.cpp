// The break effect on a screen-sized picture (960 x 640, broken in its middle), headless:
// - BM_DoBreak: cutting, shading and uploading the mesh, against BM_UploadOnly, the GL upload of
//   the same vertex and index lists (the part no cutting can avoid);
// - BM_FallingFrame: the frames of a whole fall (positions updated and streamed, both meshes drawn),
//   against BM_WholeFrame, the frame of the same picture drawn as a plain sprite.
// Counters: frame_budget_fraction = time / (1/30 s); allocs_per_frame (0 in the steady state).

#include "bench/support/AllocationCounter.h"

#include "FrameWork/FW_Effect/BreakMesh.h"
#include "FrameWork/FW_Effect/BreakSprite.h"
#include "FrameWork/FW_Effect/src/seCustomVB.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Scene.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr double kFrameBudget = 1.0 / 30;

engine::Texture2D* makePicture()
{
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &pixels[(size_t(y) * kWidth + size_t(x)) * 4];
            p[0] = uint8_t(x / 4);
            p[1] = uint8_t(y / 3);
            p[2] = uint8_t((x ^ y) & 0xFF);
            p[3] = 255;
        }
    auto* texture = new engine::Texture2D();
    texture->initWithData(pixels.data(), pixels.size(), engine::PixelFormat::RGBA8888, kWidth, kHeight, true);
    texture->autorelease();
    return texture;
}

// The picture fills the view exactly: its mesh is in the view's units.
struct Stage {
    engine::GLView* view = engine::GLView::createHeadless(kWidth, kHeight);
    se::CCBreakSprite* sprite = nullptr;

    Stage()
    {
        if (!view)
            return;
        view->setDesignResolutionSize(kWidth, kHeight, engine::ResolutionPolicy::NO_BORDER);
        auto* director = engine::Director::getInstance();
        director->setOpenGLView(view);
        auto* scene = engine::Scene::create();
        director->runWithScene(scene);
        srand48(1);
        sprite = new se::CCBreakSprite();
        sprite->initWithTextrue(makePicture());
        sprite->autorelease();
        sprite->setAnchorPoint({0.5f, 1});
        sprite->setPosition(kWidth * 0.5f, kHeight);
        scene->addChild(sprite);
        director->stepFrame(0);  // programs and buffers are made on the first frame
        glFinish();
    }
    ~Stage()
    {
        engine::Director::destroyInstance();
        engine::AutoreleasePool::getInstance().clear();
        if (view)
            view->release();
    }
    void breakInTheMiddle() { sprite->doBreak({kWidth * 0.5f, kHeight * 0.5f}); }
};

void reportBudget(benchmark::State& state, double seconds, uint64_t allocations)
{
    const double each = seconds / double(state.iterations());
    state.counters["frame_budget_fraction"] = each / kFrameBudget;
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
}

template <typename Work>
void measure(benchmark::State& state, Work&& work)
{
    double seconds = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = alloccount::allocations();
        const auto start = std::chrono::steady_clock::now();
        work();
        glFinish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations += alloccount::allocations() - before;
    }
    reportBudget(state, seconds, allocations);
}

void BM_DoBreak(benchmark::State& state)
{
    Stage stage;
    if (!stage.view) {
        state.SkipWithError("no headless GL view");
        return;
    }
    measure(state, [&] { stage.breakInTheMiddle(); });
    state.counters["pieces"] = double(stage.sprite->getTris().size());
}

void BM_UploadOnly(benchmark::State& state)
{
    Stage stage;
    if (!stage.view) {
        state.SkipWithError("no headless GL view");
        return;
    }
    stage.breakInTheMiddle();
    const se::Cmesh& mesh = *stage.sprite->getTriMesh();
    const se::CmeshWire& wire = *stage.sprite->getWireMesh();
    se::CCustomVB* tris = stage.sprite->getTriBuffer();
    se::CCustomVB* lines = stage.sprite->getWireBuffer();
    measure(state, [&] {
        tris->submitPos(mesh.vertices, GL_STATIC_DRAW);
        tris->submitColor(mesh.colors, GL_STATIC_DRAW);
        tris->submitTexCoord(mesh.texCoords, GL_STATIC_DRAW);
        tris->submitIndex(mesh.triangles, GL_STATIC_DRAW);
        lines->submitPos(wire.vertices, GL_STATIC_DRAW);
        lines->submitColor(wire.colors, GL_STATIC_DRAW);
        lines->submitTexCoord(wire.texCoords, GL_STATIC_DRAW);
        lines->submitIndex(wire.lines, GL_STATIC_DRAW);
    });
    state.counters["pieces"] = double(stage.sprite->getTris().size());
}

// One iteration is a whole fall, frame by frame over its 3 s, so the pieces cover the screen as
// long as they really do; the break before it is not timed.
void BM_FallingFrame(benchmark::State& state)
{
    Stage stage;
    if (!stage.view) {
        state.SkipWithError("no headless GL view");
        return;
    }
    auto* director = engine::Director::getInstance();
    constexpr int kFramesPerFall = 90;
    double seconds = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        stage.breakInTheMiddle();
        stage.sprite->doFalloff(0.5f, 3);
        director->stepFrame(0);
        glFinish();
        state.ResumeTiming();
        const uint64_t before = alloccount::allocations();
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < kFramesPerFall; ++frame)
            director->stepFrame(float(kFrameBudget));
        glFinish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations += alloccount::allocations() - before;
    }
    state.counters["frame_budget_fraction"] = seconds / double(state.iterations() * kFramesPerFall) / kFrameBudget;
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations() * kFramesPerFall);
    state.counters["pieces"] = double(stage.sprite->getTris().size());
}

void BM_WholeFrame(benchmark::State& state)
{
    Stage stage;
    if (!stage.view) {
        state.SkipWithError("no headless GL view");
        return;
    }
    auto* director = engine::Director::getInstance();
    measure(state, [&] { director->stepFrame(float(kFrameBudget)); });
}

} // namespace

BENCHMARK(BM_DoBreak)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FallingFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

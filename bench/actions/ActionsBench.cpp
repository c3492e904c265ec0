// One action-manager pass over 5,000 running actions, against the frame budget of 1/30 s.
// Counter frame_budget_fraction = measured pass time / (1/30 s): the share of a frame the actions
// take. Argument 0: every sprite plays a frame animation under a tagged speed wrapper (how
// characters and effects play); 1: eased moves and jump arcs in repeating sequences with calls;
// 2: the animations while a tenth of them are replaced every frame (effects starting and ending).
// Counter allocs_per_frame: heap allocations during the measured passes divided by the frames.

#include "bench/support/AllocationCounter.h"
#include "engine/actions/Actions.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/resources/Animation.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr int kActions = 5000;
constexpr double kFrameBudget = 1.0 / 30;

engine::Animation* makeAnimation(engine::Texture2D* sheet)
{
    // Eight 16 x 16 cells side by side, from x = 0 to x = 112, so the sheet must be at least 128
    // pixels wide. At 0.1 s a frame, one round lasts 0.8 s, or 24 passes of 1/30 s.
    std::vector<engine::SpriteFrame*> frames;
    for (int i = 0; i < 8; ++i)
        frames.push_back(engine::SpriteFrame::createWithTexture(sheet, engine::Rect(float(i * 16), 0, 16, 16)));
    return engine::Animation::createWithSpriteFrames(frames, 0.1f);
}

engine::Action* playback(engine::Animation* animation)
{
    auto* speed = engine::Speed::create(engine::RepeatForever::create(engine::Animate::create(animation)), 1);
    speed->setTag(255);
    return speed;
}

engine::Action* motion(int i)
{
    using namespace engine;
    // The sequence undoes its own moves: slide and hop are each followed later by their reverse,
    // so a sprite ends each round where it began and does not drift however long the run is. One
    // round lasts 0.4 + 0.3 + 0.1 + 0.3 + 0.4 = 1.5 s, about 45 passes.
    auto* hop = JumpBy::create(0.4f, Vec2(float(i % 7), 0), 20, 1);
    auto* slide = EaseExponentialOut::create(MoveBy::create(0.3f, Vec2(0, float(i % 5))));
    return RepeatForever::create(Sequence::create(
        {hop, slide, DelayTime::create(0.1f), slide->reverse(), hop->reverse(), CallFunc::create([] {})}));
}

// Sets up the director, one scene and a sprite with one running action for each of kActions. The
// sprite pointers are plain and rely on the scene to keep the sprites alive, while the animation
// is held by a counted reference because kind 2 starts new playbacks from it long after the pool
// is cleared.
struct Stage {
    engine::GLView* view = engine::GLView::createHeadless(64, 64);
    std::vector<engine::Sprite*> sprites;
    engine::RefPtr<engine::Animation> animation;

    explicit Stage(int kind)
    {
        // Without a view no sprite or action is made, so the caller must test view before using
        // the stage.
        if (!view)
            return;
        auto* director = engine::Director::getInstance();
        director->setOpenGLView(view);
        auto* scene = engine::Scene::create();
        director->runWithScene(scene);
        std::vector<uint8_t> pixels(128 * 16 * 4, 255);
        auto* sheet = engine::Texture2D::createWithData(pixels.data(), pixels.size(), engine::PixelFormat::RGBA8888, 128, 16);
        animation = makeAnimation(sheet);
        for (int i = 0; i < kActions; ++i) {
            auto* sprite = engine::Sprite::createWithTexture(sheet);
            scene->addChild(sprite);
            sprite->runAction(kind == 1 ? motion(i) : playback(animation.get()));
            sprites.push_back(sprite);
        }
        // Drops the references left over from setup now, so that their release does not fall into
        // the first measured frame.
        engine::AutoreleasePool::getInstance().clear();
    }
    ~Stage()
    {
        // The director goes first, then whatever is still in the pool, and the view they drew on
        // last.
        engine::Director::destroyInstance();
        engine::AutoreleasePool::getInstance().clear();
        if (view)
            view->release();
    }
};

void BM_FiveThousandRunningActions(benchmark::State& state)
{
    const int kind = int(state.range(0));
    Stage stage(kind);
    if (!stage.view) {
        state.SkipWithError("no headless GL view");
        return;
    }
    engine::ActionManager* actions = engine::Director::getInstance()->getActionManager();
    double seconds = 0;
    size_t frame = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t allocationsBefore = alloccount::allocations();
        const auto start = std::chrono::steady_clock::now();
        // Each frame replaces every tenth sprite's action, starting one sprite further on: frame 3
        // takes sprites 3, 13, 23 and so on, 500 in all, and after ten frames each sprite has had
        // its turn. This lies inside the measured span, so its time and allocations count.
        if (kind == 2)
            for (size_t i = frame % 10; i < stage.sprites.size(); i += 10) {
                stage.sprites[i]->stopAllActions();
                stage.sprites[i]->runAction(playback(stage.animation.get()));
            }
        actions->update(float(kFrameBudget));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations += alloccount::allocations() - allocationsBefore;
        ++frame;
        state.PauseTiming();
        // Empties the pool every frame so it cannot grow over the run, after both readings are
        // taken so the releases are not charged to the pass.
        engine::AutoreleasePool::getInstance().clear();
        state.ResumeTiming();
    }
    // Uses the sum taken around the passes themselves; a 3 ms pass gives a budget fraction of
    // about 0.09.
    const double passTime = seconds / double(state.iterations());
    state.counters["pass_ms"] = passTime * 1000;
    state.counters["frame_budget_fraction"] = passTime / kFrameBudget;
    state.counters["actions"] = double(actions->getNumberOfRunningActions());
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
}

} // namespace

BENCHMARK(BM_FiveThousandRunningActions)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

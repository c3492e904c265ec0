// Crowds of recoloured sprites from several sheets, drawn headless: the batched path (texture
// slots per vertex, the tinted layout) against the path without them in the same run: the sprite
// program of one texture per draw call, and a tint done the only other way, a program state of
// its own with the tint as uniform values. Counters: draw_calls per frame, cpu_ms (the director's
// frame: visiting, batching, submitting) and gl_ms (waiting for the GL to finish drawing it).

#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Shaders.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kFrameBudget = 1.0 / 30;

// The reference's tint: the same looks, as uniforms of a per-sprite program state.
const char* const kUniformTintFrag = R"(
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture0;
uniform vec3 u_add;
uniform vec3 u_hsl;
void main()
{
    vec4 c = v_color * texture2D(u_texture0, v_texCoord);
    // A cheap stand-in for the hue shift (the reference is not charged for the conversion).
    c.rgb = mix(c.rgb, c.gbr, clamp(u_hsl.x / 360.0, 0.0, 1.0));
    c.rgb = min(c.rgb + u_add * c.a, vec3(c.a));
    gl_FragColor = c;
}
)";

engine::Texture2D* makeSheet(int seed)
{
    std::vector<uint8_t> pixels(256 * 256 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = uint8_t(seed * 60);
        pixels[i + 1] = uint8_t(i / 1024);
        pixels[i + 2] = uint8_t(255 - seed * 60);
        pixels[i + 3] = 255;
    }
    auto* sheet = new engine::Texture2D();
    sheet->initWithData(pixels.data(), pixels.size(), engine::PixelFormat::RGBA8888, 256, 256, true);
    sheet->autorelease();
    return sheet;
}

enum class Look { Plain, Additive, HSL };

struct Stage {
    engine::GLView* view = engine::GLView::createHeadless(1280, 720);
    engine::Scene* scene = nullptr;
    std::vector<engine::Texture2D*> sheets;
    bool batched;
    engine::GLProgram* singleTexture = nullptr;
    engine::GLProgram* uniformTint = nullptr;

    explicit Stage(bool batchedPath) : batched(batchedPath)
    {
        if (!view)
            return;
        view->setDesignResolutionSize(960, 540, engine::ResolutionPolicy::NO_BORDER);
        auto* director = engine::Director::getInstance();
        director->setOpenGLView(view);
        scene = engine::Scene::create();
        director->runWithScene(scene);
        for (int i = 0; i < 4; ++i)
            sheets.push_back(makeSheet(i));
        singleTexture = engine::GLProgram::createWithByteArrays(engine::shaders::positionTextureColorNoModelViewVert,
                                                                engine::shaders::positionTextureColorFrag);
        uniformTint = engine::GLProgram::createWithByteArrays(engine::shaders::positionTextureColorNoModelViewVert,
                                                              kUniformTintFrag);
        std::srand(7);
    }
    ~Stage()
    {
        engine::Director::destroyInstance();
        engine::AutoreleasePool::getInstance().clear();
        if (view)
            view->release();
    }

    engine::Sprite* addSprite(engine::Node* parent, int sheet, Look look, engine::Vec2 position, float variant)
    {
        auto* sprite = engine::Sprite::createWithTexture(sheets[size_t(sheet)], engine::Rect(0, 0, 24, 24));
        sprite->setPosition(position);
        parent->addChild(sprite);
        const engine::Vec4 add{0.4f * variant, 0.1f, 0.1f, 0};
        const engine::Vec4 hsl{120 * variant, 0, 0, 0};
        if (batched) {
            if (look == Look::Additive)
                sprite->setAdditiveColor(add);
            if (look == Look::HSL)
                sprite->setHSL(hsl);
            return sprite;
        }
        if (look == Look::Plain) {
            sprite->setGLProgram(singleTexture);
            return sprite;
        }
        sprite->setGLProgram(uniformTint);
        sprite->getGLProgramState()->setUniformVec3("u_add", look == Look::Additive ? engine::Vec3{add.x, add.y, add.z}
                                                                                   : engine::Vec3{});
        sprite->getGLProgramState()->setUniformVec3("u_hsl", look == Look::HSL ? engine::Vec3{hsl.x, 0, 0}
                                                                              : engine::Vec3{});
        return sprite;
    }

    engine::Vec2 randomPosition() const { return {float(std::rand() % 960), float(std::rand() % 540)}; }
};

void measure(benchmark::State& state, Stage& stage)
{
    auto* director = engine::Director::getInstance();
    director->stepFrame(0);  // programs and buffers are made on the first frame
    glFinish();
    double cpu = 0, gl = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        director->stepFrame(float(kFrameBudget));
        const auto submitted = std::chrono::steady_clock::now();
        glFinish();
        cpu += std::chrono::duration<double>(submitted - start).count();
        gl += std::chrono::duration<double>(std::chrono::steady_clock::now() - submitted).count();
    }
    const double frames = double(state.iterations());
    state.counters["cpu_ms"] = cpu / frames * 1000;
    state.counters["gl_ms"] = gl / frames * 1000;
    state.counters["draw_calls"] = double(director->getRenderer()->getDrawCallCount());
    state.SetLabel(stage.batched ? "batched" : "reference");
}

// 10,000 sprites from 4 sheets in random order: a third plain, a third with one of a few
// additive colours, a third with one of a few hue shifts.
void BM_MixedTintSprites(benchmark::State& state)
{
    Stage stage(state.range(0) != 0);
    if (!stage.view) {
        state.SkipWithError("no headless GL view");
        return;
    }
    for (int i = 0; i < 10000; ++i)
        stage.addSprite(stage.scene, std::rand() % 4, Look(std::rand() % 3), stage.randomPosition(),
                        float(std::rand() % 4) / 4);
    measure(state, stage);
}

// 1,000 characters of five parts (shadow, mount, body, hair, weapon) from four sheets: body and
// hair recoloured per character, every tenth character flashing (body, hair and weapon).
void BM_FivePartCharacters(benchmark::State& state)
{
    Stage stage(state.range(0) != 0);
    if (!stage.view) {
        state.SkipWithError("no headless GL view");
        return;
    }
    for (int i = 0; i < 1000; ++i) {
        auto* chara = engine::Node::create();
        chara->setPosition(stage.randomPosition());
        stage.scene->addChild(chara);
        const float variant = float(i % 8) / 8;
        const bool flashing = i % 10 == 0;
        const Look recolour = flashing ? Look::Additive : Look::HSL;
        stage.addSprite(chara, 0, Look::Plain, {0, -8}, 0);          // shadow
        stage.addSprite(chara, 3, Look::Plain, {0, -4}, 0);          // mount
        stage.addSprite(chara, 1, recolour, {0, 0}, variant);        // body
        stage.addSprite(chara, 2, recolour, {0, 10}, variant);       // hair
        stage.addSprite(chara, 3, flashing ? Look::Additive : Look::Plain, {8, 4}, variant);  // weapon
    }
    measure(state, stage);
}

} // namespace

BENCHMARK(BM_MixedTintSprites)->ArgName("batched")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FivePartCharacters)->ArgName("batched")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#pragma once
// What several benchmarks stage the same way: art packed under the packs' names, the server's
// movement messages, and a skill whose area never ends.

#include "FrameWork/battle/CSkillData.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class CAssetsPackSetWriter;
namespace engine {
class GLView;
class Scene;
} // namespace engine

namespace benchstage {

// A storage folder under the system's temporary folder with packs written by `pack` (given the
// writer and the folder), which the file layer then reads; the folder goes with the object.
class PackedStorage {
public:
    using PackFiles = std::function<void(CAssetsPackSetWriter&, const std::filesystem::path& folder)>;
    PackedStorage(const std::string& prefix, const PackFiles& pack);
    ~PackedStorage();
    PackedStorage(const PackedStorage&) = delete;
    PackedStorage& operator=(const PackedStorage&) = delete;

    const std::filesystem::path& folder() const { return _folder; }

private:
    std::filesystem::path _folder;
};

// One packed effect sheet for resId (its defaults: spot 16, 16 at 12 frames a second), a headless
// 64 x 64 view and an entered scene with the layers, so the effects' animations run as they do on
// screen. The simple-effect manager ends with it.
class EffectStage {
public:
    EffectStage(const std::string& prefix, int resId);
    ~EffectStage();
    EffectStage(const EffectStage&) = delete;
    EffectStage& operator=(const EffectStage&) = delete;

private:
    PackedStorage _packs;
    engine::GLView* _view = nullptr;
    engine::Scene* _scene = nullptr;
};

// A headless view of width x height pixels (showing designWidth x designHeight units when given)
// and a running scene with the layers, with log lines going nowhere meanwhile. Teardown, after
// the benchmark's own managers: the layers, the director, the script engine, what loading left
// (while the view still exists), then the view. view() is null when no GL view could be made.
class SceneStage {
public:
    SceneStage(int width, int height, int designWidth = 0, int designHeight = 0);
    ~SceneStage();
    SceneStage(const SceneStage&) = delete;
    SceneStage& operator=(const SceneStage&) = delete;

    engine::GLView* view() const { return _view; }
    engine::Scene* scene() const { return _scene; }

private:
    engine::GLView* _view = nullptr;
    engine::Scene* _scene = nullptr;
};

// Drops what loading left behind: the load managers, the animation, sprite-frame and texture
// caches, and the file layer's packs. While the GL view still exists, since textures go with it.
void releaseLoadedResources();

std::string readFile(const std::filesystem::path& path);

// The demo characters' part sheets of these actions, drawn by chargen into artFolder and packed
// under "#chara/".
void packCharaSheets(CAssetsPackSetWriter& writer, const std::filesystem::path& artFolder,
                     const std::vector<std::string>& actions);

// One effect sheet of 8 frames of 32 x 32 pixels (a colour ramp with this alpha), drawn by
// effectgen for resource resId and packed under "#effect/".
void packEffectSheet(CAssetsPackSetWriter& writer, int resId, uint8_t alpha = 255);

// Movement-sized server messages back to back: an id, two coordinates and a name each.
std::string movementMessages(int count, uint16_t protocol);

// A skill of one area that never ends: it circles its caster (radius orbitRadius, at
// degreesPerSecond) and checks for hits in a single endless wave.
CSkillData orbitingSkill(int skillId, int areaRadius, int orbitRadius, int degreesPerSecond);

// A script function that counts its calls in the global g_hits; its handle.
int retainHitCounter();

} // namespace benchstage

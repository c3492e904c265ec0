/*
 * Builds and tears down what the benchmarks run on, most of it process-wide singletons: the log
 * sink, the director, the layer manager, the loaders and the caches. PackedStorage writes packs
 * into a folder of its own and points the file layer at them. EffectStage adds a view and a scene
 * that it enters by hand, while SceneStage lets the director run its scene. Both destructors take
 * down the scene side first and then call releaseLoadedResources. The free functions supply input:
 * packed art, encoded messages, a skill and a script callback.
 */
#include "bench/support/BenchStage.h"

#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_Loader/CLoadMgr.h"
#include "FrameWork/FW_Loader/CSmartResMgr.h"
#include "FrameWork/net/MsgCoder.h"
#include "GameRes/AssetsPackSetWriter.h"
#include "GameRes/AssetsUtils.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/resources/AnimationCache.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/script/LuaEngine.h"
#include "platform/android/MyUtils.h"
#include "tests/engine/resources/ResourceFixtures.h"
#include "tools/chargen/CharaArt.h"
#include "tools/effectgen/EffectSheet.h"

#include <lua.hpp>

#include <fstream>
#include <iterator>
#include <random>

namespace benchstage {

// The random number keeps runs with the same prefix apart: "fx-" and 123 give the folder "fx-123".
PackedStorage::PackedStorage(const std::string& prefix, const PackFiles& pack)
    : _folder(std::filesystem::temp_directory_path() / (prefix + std::to_string(std::random_device()())))
{
    const std::string assets = (_folder / "assets").string() + "/";
    std::filesystem::create_directories(assets);
    CAssetsPackSetWriter writer(assets);
    pack(writer, _folder);
    // The packs are finished before the storage path is set and the hooks go in, so the file layer
    // starts with complete packs.
    writer.finish({});
    MyUtils_setSDCardPath(_folder.string() + "/", true);
    CAssetsUtils::installFileHooks();
}

PackedStorage::~PackedStorage()
{
    // The error_code overload reports a failed removal instead of throwing, which would end the
    // program from inside a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(_folder, ignored);
}

// _packs is the first member, so the sheet is packed before this body runs and its folder is
// removed only after the destructor body has dropped the loaded resources.
EffectStage::EffectStage(const std::string& prefix, int resId)
    : _packs(prefix, [resId](CAssetsPackSetWriter& writer, const std::filesystem::path&) { packEffectSheet(writer, resId); })
{
    engine::setLogSink([](std::string_view) {});
    _view = engine::GLView::createHeadless(64, 64);
    engine::Director::getInstance()->setOpenGLView(_view);
    // The director never gets this scene, so onEnter is called here and onExit in the destructor.
    // The retain keeps the scene alive until the release there.
    _scene = engine::Scene::create();
    _scene->retain();
    _scene->onEnter();
    CLayerManager::instance()->Init(_scene);
    CSimpleEffMgr::getInstance()->SetEffInfo(resId, 16, 16, 12);
}

EffectStage::~EffectStage()
{
    CSimpleEffMgr::destroyInstance();
    CLayerManager::instance()->Destroy();
    _scene->onExit();
    _scene->release();
    releaseLoadedResources();
    engine::setLogSink({});
}

SceneStage::SceneStage(int width, int height, int designWidth, int designHeight)
{
    engine::setLogSink([](std::string_view) {});
    _view = engine::GLView::createHeadless(width, height);
    // Without a view the scene stays null and the layers are not initialised, so callers check
    // view() before using scene().
    if (!_view)
        return;
    // Both sizes must be positive; the default 0, 0 leaves the view's own resolution.
    if (designWidth > 0 && designHeight > 0)
        _view->setDesignResolutionSize(float(designWidth), float(designHeight), engine::ResolutionPolicy::NO_BORDER);
    engine::Director::getInstance()->setOpenGLView(_view);
    _scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(_scene);
    CLayerManager::instance()->Init(_scene);
}

SceneStage::~SceneStage()
{
    CLayerManager::instance()->Destroy();
    engine::Director::destroyInstance();
    engine::LuaEngine::destroyInstance();
    releaseLoadedResources();
    // Objects still waiting in the pool may hold textures, so they go before the view does.
    engine::AutoreleasePool::getInstance().clear();
    if (_view)
        _view->release();
    engine::setLogSink({});
}

// Works from users down to what they use: animations are made of sprite frames, and sprite frames
// refer to textures.
void releaseLoadedResources()
{
    CLoadMgr::destroyInstance();
    CSmartResMgr::destroyInstance();
    engine::AnimationCache::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    engine::TextureCache::destroyInstance();
    CAssetsUtils::destroyInstance();
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void packCharaSheets(CAssetsPackSetWriter& writer, const std::filesystem::path& artFolder,
                     const std::vector<std::string>& actions)
{
    std::filesystem::create_directories(artFolder);
    std::string error;
    // Each sheet is written to disk first, then its two files are read back whole and packed: a
    // sheet named "a" becomes "#chara/a.plist" and "#chara/a.png".
    for (const chargen::PartSheet& sheet : chargen::demoSheets(actions)) {
        chargen::writeSheet(artFolder, sheet, error);
        for (const char* extension : {".plist", ".png"}) {
            const std::string bytes = readFile(artFolder / (sheet.name() + extension));
            writer.addFile(1, "#chara/" + sheet.name() + extension, bytes.data(), uint32_t(bytes.size()));
        }
    }
}

void packEffectSheet(CAssetsPackSetWriter& writer, int resId, uint8_t alpha)
{
    const effectgen::Sheet sheet =
        effectgen::drawSheet(effectgen::effectName(resId, 2), 8, 32, 32, [alpha](int frame, int x, int y) {
            // The factors keep each channel within a byte: x or y of 31 gives 248, and frame 7
            // gives 210. The blue step makes every frame differ from the others.
            return effectgen::Rgba{uint8_t(x * 8), uint8_t(y * 8), uint8_t(frame * 30), alpha};
        });
    resfixtures::PngLayout layout;
    layout.width = sheet.width();
    layout.height = sheet.height();
    layout.rows = sheet.pixels;
    const std::string plist = effectgen::sheetPlist(sheet), png = resfixtures::encodePNG(layout);
    writer.addFile(1, "#effect/" + sheet.name + ".plist", plist.data(), uint32_t(plist.size()));
    writer.addFile(1, "#effect/" + sheet.name + ".png", png.data(), uint32_t(png.size()));
}

std::string movementMessages(int count, uint16_t protocol)
{
    std::string bytes;
    MsgCoder* coder = MsgCoder::GetInstance();
    for (int i = 0; i < count; ++i) {
        // The coder is shared, so each message starts from a Reset. Ids count up from 100000, so
        // three messages carry 100000, 100001 and 100002.
        coder->Reset();
        coder->PushInt(100000 + i);
        coder->PushInt(1234);
        coder->PushInt(567);
        coder->PushString("wolf");
        uint32_t length = 0;
        const char* message = coder->ToBinary(protocol, 0, length);
        // Appending by length keeps zero bytes inside a message, and copies it before the coder is
        // used again.
        bytes.append(message, length);
    }
    return bytes;
}

CSkillData orbitingSkill(int skillId, int areaRadius, int orbitRadius, int degreesPerSecond)
{
    CSkillData skill;
    skill.id = skillId;
    skill.holdTimeAct = 1000000000;
    ATTACK_RADIO_INFO area;
    area.duration = 1.0e6f;
    area.hitCount = 1;
    area.radius = areaRadius;
    area.originType = 1;
    // In this mode the speed field carries the orbit's radius and the angle field its degrees per
    // second.
    area.moveMode = 4;
    area.moveSpeed = orbitRadius;
    area.moveAngle = degreesPerSecond;
    skill.steps.push_back(area);
    return skill;
}

int retainHitCounter()
{
    engine::LuaStack* stack = engine::LuaEngine::getInstance()->getLuaStack();
    lua_State* L = stack->getLuaState();
    // Running this again sets g_hits back to 0 and defines a new function.
    stack->executeString("g_hits = 0 function onDamage() g_hits = g_hits + 1 end");
    lua_getglobal(L, "onDamage");
    const int handle = stack->retainFunction(-1);
    // retainFunction reads the function at the top of the stack; the pop then removes what
    // lua_getglobal pushed, leaving the stack balanced.
    lua_pop(L, 1);
    return handle;
}

} // namespace benchstage

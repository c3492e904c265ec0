/*
 * Gives the loader tests a working environment and the data to load. Set-up adds the script
 * bindings to the Lua state; a test then calls installPacks with files, often made by packedSheet
 * or by sheetPlist and pngBytes, before it runs script that loads them. Script results come back
 * through Lua globals or as the int from run. The managers and caches are process-wide singletons,
 * so tear-down destroys them one by one to keep state from leaking into the next test.
 */
#include "LoadingFixture.h"

#include "FrameWork/FW_Loader/CAsynMgr.h"
#include "FrameWork/FW_Loader/CLoadMgr.h"
#include "FrameWork/FW_Loader/CSmartResMgr.h"
#include "GameRes/AssetsUtils.h"
#include "bindings/ScriptModules.h"
#include "engine/base/MainThread.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/resources/AnimationCache.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/script/LuaEngine.h"
#include "FrameWork/FW_Util/MyUtils.h"
#include "support/MainThreadWait.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>

void LoadingFixture::SetUp()
{
    GLTest::SetUp();
    registerScriptModules(engine::LuaEngine::getInstance()->getLuaStack()->getLuaState());
}

void LoadingFixture::TearDown()
{
    // The loaders go first, then whatever they left in the main-thread queue is run while the
    // caches and the Lua engine still exist. After that the order is from user to used:
    // animations, sprite frames, then textures. GLTest was set up first and is taken down last.
    CLoadMgr::destroyInstance();
    CAsynMgr::destroyInstance();
    CSmartResMgr::destroyInstance();
    engine::drainMainThreadQueue();
    engine::AnimationCache::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    engine::TextureCache::destroyInstance();
    CAssetsUtils::destroyInstance();
    engine::FileUtils::destroyInstance();
    engine::LuaEngine::destroyInstance();
    GLTest::TearDown();
}

// The packs must be on disk before the storage path is set and the file hooks are installed. A
// failed ASSERT_TRUE leaves only this helper, so the calling test goes on with a recorded failure.
void LoadingFixture::installPacks(const std::vector<packfixture::StoredFile>& files, const assets::SubPackTable& subPacks,
                                 const std::vector<int>& present)
{
    const std::string storage = dir.str() + "storage/";
    packfixture::writePackSet(storage + "assets/", files, subPacks, present);
    MyUtils_setSDCardPath(storage, true);
    ASSERT_TRUE(CAssetsUtils::installFileHooks());
}

int LoadingFixture::run(const std::string& code)
{
    // The "@" tells Lua that the chunk name is a file name, so error messages show it as
    // loader.lua.
    return engine::LuaEngine::getInstance()->getLuaStack()->executeString(code, "@loader.lua");
}

std::string LoadingFixture::global(const char* name)
{
    lua_State* L = engine::LuaEngine::getInstance()->getLuaStack()->getLuaState();
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    // lua_tostring gives null for nil, booleans and tables, hence the fallback and the separate
    // boolean case. The text is copied before the pop, because Lua may free the string once it is
    // off the stack.
    std::string value = text ? text : "";
    if (lua_isboolean(L, -1))
        value = lua_toboolean(L, -1) ? "true" : "false";
    lua_pop(L, 1);
    return value;
}

bool LoadingFixture::waitForQueue()
{
    return testsupport::drainUntil([] { return CAsynMgr::getInstance()->isLoaded(); });
}

std::string pngBytes(int width, int height)
{
    const testsupport::TempDir scratch;
    // Four bytes per pixel, all 200; the cast makes the whole product a size_t.
    const std::vector<uint8_t> pixels(size_t(width) * height * 4, 200);
    const std::string path = scratch.file("p.png").string();
    if (!engine::FrameCapture::writePNG(path, pixels, width, height))
        return {};
    return testsupport::readWholeFile(path);
}

std::string sheetPlist(const std::string& stem, int frames, const std::string& textureFileName)
{
    std::string entries;
    for (int i = 0; i < frames; ++i) {
        // Up to index 999 the suffix has 8 characters. Index 2 gives "_002.png" with the frame
        // {{8,0},{4,4}}.
        char name[16];
        std::snprintf(name, sizeof name, "_%03d.png", i);
        entries += "<key>" + stem + name + "</key><dict><key>frame</key><string>{{" + std::to_string(4 * i) +
                   ",0},{4,4}}</string><key>offset</key><string>{0,0}</string><key>sourceSize</key>"
                   "<string>{4,4}</string></dict>";
    }
    std::string metadata = "<key>format</key><integer>1</integer>";
    if (!textureFileName.empty())
        metadata += "<key>textureFileName</key><string>" + textureFileName + "</string>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>" + entries +
           "</dict><key>metadata</key><dict>" + metadata + "</dict></dict></plist>";
}

std::vector<packfixture::StoredFile> packedSheet(const std::string& folder, const std::string& stem, int frames)
{
    const std::string base = "#" + folder + "/" + stem;
    // The picture is as wide as its frames, 12 x 4 for three; max keeps it 4 wide when there are
    // none.
    return {{base + ".plist", sheetPlist(stem, frames)}, {base + ".png", pngBytes(4 * std::max(frames, 1), 4)}};
}

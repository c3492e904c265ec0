#include "DisplayFixture.h"

#include "bindings/ScriptModules.h"
#include "engine/base/Ref.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/TextureCache.h"
#include "engine/script/LuaEngine.h"

#include <lua.hpp>

void DisplayFixture::SetUp()
{
    GLTest::SetUp();
    engine::FileUtils::getInstance().setSearchPaths({dir.str(), GC_DEMO_PACKAGE_SOURCE_DIR "/"});
    registerScriptModules(engine::LuaEngine::getInstance()->getLuaStack()->getLuaState());
    run("calls = {}");
}

void DisplayFixture::TearDown()
{
    if (scene())
        scene()->removeAllChildren();
    engine::AutoreleasePool::getInstance().clear();
    engine::LuaEngine::destroyInstance();
    engine::TextureCache::destroyInstance();
    engine::FileUtils::destroyInstance();
    GLTest::TearDown();
}

void DisplayFixture::addBackdrop(engine::Color4B color) { scene()->addChild(engine::LayerColor::create(color), -100); }

engine::Sprite* DisplayFixture::addSolidSprite(engine::Color4B color, float x, float y, int w, int h)
{
    engine::Sprite* sprite = engine::Sprite::createWithTexture(testsupport::makeSolidTexture(w, h, color));
    sprite->setPosition(x, y);
    scene()->addChild(sprite);
    return sprite;
}

std::string DisplayFixture::writePicture(const std::string& name, engine::Color4B color, int w, int h)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < w * h; ++i)
        pixels.insert(pixels.end(), {color.r, color.g, color.b, color.a});
    engine::FrameCapture::writePNG(dir.file(name).string(), pixels, w, h);
    return name;
}

int DisplayFixture::run(const std::string& code)
{
    return engine::LuaEngine::getInstance()->getLuaStack()->executeString(code, "@display.lua");
}

std::string DisplayFixture::global(const char* name)
{
    lua_State* L = engine::LuaEngine::getInstance()->getLuaStack()->getLuaState();
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    std::string value = text ? text : "";
    if (lua_isboolean(L, -1))
        value = lua_toboolean(L, -1) ? "true" : "false";
    lua_pop(L, 1);
    return value;
}

int DisplayFixture::recordingHandler(const std::string& tag)
{
    return run("return CLuaFunction:create(function(x, y) calls[#calls + 1] = string.format('" + tag +
               " %d %d', x, y) end)");
}

std::vector<std::string> DisplayFixture::calls()
{
    run("callsText = table.concat(calls, '\\n')");
    std::vector<std::string> out;
    const std::string text = global("callsText");
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

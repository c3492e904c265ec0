/*
 * Keeps the engine behind one pointer, nulled on destruction so that the next request builds
 * another.
 */
#include "engine/script/LuaEngine.h"

namespace engine {

namespace {
LuaEngine* g_engine = nullptr;
}

LuaEngine* LuaEngine::getInstance()
{
    if (!g_engine)
        g_engine = new LuaEngine();
    return g_engine;
}

void LuaEngine::destroyInstance()
{
    delete g_engine;
    g_engine = nullptr;
}

} // namespace engine

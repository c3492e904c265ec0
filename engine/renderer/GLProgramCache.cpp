#include "engine/renderer/GLProgramCache.h"

#include "engine/base/Log.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Shaders.h"

#include <string>

namespace engine {

namespace {

GLProgramCache* g_cache = nullptr;

using Source = std::string (*)();
using Role = GLProgram::BatchRole;

struct BuiltInProgram {
    const char* name;
    Source vertex;
    Source fragment;
    Role role = Role::Single;
};

template <const char* const* text>
std::string fixed()
{
    return *text;
}

int slots() { return Renderer::getTextureSlotCount(); }

const BuiltInProgram kBuiltIns[] = {
    {GLProgram::SHADER_POSITION_TEXTURE_COLOR, fixed<&shaders::positionTextureColorVert>,
     fixed<&shaders::positionTextureColorFrag>},
    {GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MV, [] { return shaders::batchVert(false); },
     [] { return shaders::batchFrag(slots()); }, Role::Sprite},
    {GLProgram::SHADER_POSITION_TEXTURE_COLOR_TINTED, [] { return shaders::batchVert(true); },
     [] { return shaders::tintedBatchFrag(slots()); }, Role::TintedSprite},
    {GLProgram::SHADER_POSITION_TEXTURE_COLOR_ALPHA_TEST, [] { return shaders::batchVert(false); },
     [] { return shaders::alphaTestBatchFrag(slots()); }, Role::TintedSprite},
    {GLProgram::SHADER_POSITION_COLOR, fixed<&shaders::positionColorVert>, fixed<&shaders::positionColorFrag>},
    {GLProgram::SHADER_POSITION_TEXTURE_GREY, fixed<&shaders::positionTextureColorNoModelViewVert>,
     fixed<&shaders::positionTextureGreyFrag>},
    {GLProgram::SHADER_DISTANCE_FIELD_GLOW, fixed<&shaders::positionTextureColorNoModelViewVert>,
     fixed<&shaders::distanceFieldGlowFrag>},
    {GLProgram::SHADER_POSITION_TEXTURE_UV_FIX, fixed<&shaders::positionTextureColorNoModelViewVert>,
     fixed<&shaders::positionTextureUVFixFrag>},
};

} // namespace

GLProgramCache* GLProgramCache::getInstance()
{
    if (!g_cache)
        g_cache = new GLProgramCache();
    return g_cache;
}

void GLProgramCache::destroyInstance()
{
    delete g_cache;
    g_cache = nullptr;
}

GLProgramCache::~GLProgramCache() = default;

GLProgram* GLProgramCache::getGLProgram(const std::string& name)
{
    if (const auto it = _programs.find(name); it != _programs.end())
        return it->second.get();
    return buildBuiltIn(name);
}

GLProgram* GLProgramCache::buildBuiltIn(const std::string& name)
{
    for (const auto& builtIn : kBuiltIns) {
        if (name != builtIn.name)
            continue;
        GLProgram* program =
            GLProgram::createWithByteArrays(builtIn.vertex().c_str(), builtIn.fragment().c_str());
        if (!program) {
            log("<GLProgramCache> cannot build the program %s", name.c_str());
            return nullptr;
        }
        if (builtIn.role != Role::Single)
            program->setBatchRole(builtIn.role, slots());
        _programs[name] = program;
        return program;
    }
    log("<GLProgramCache> no program named %s", name.c_str());
    return nullptr;
}

GLProgramState* GLProgramCache::getSharedState(const std::string& name)
{
    if (const auto it = _sharedStates.find(name); it != _sharedStates.end())
        return it->second.get();
    GLProgram* program = getGLProgram(name);
    if (!program)
        return nullptr;
    GLProgramState* state = GLProgramState::create(program);
    state->markShared();
    _sharedStates[name] = state;
    return state;
}

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& name)
{
    // Nodes sharing the old program's state keep it; new ones get the new program.
    _sharedStates.erase(name);
    if (program)
        _programs[name] = program;
    else
        _programs.erase(name);
}

void GLProgramCache::loadDefaultGLPrograms()
{
    for (const auto& builtIn : kBuiltIns)
        getGLProgram(builtIn.name);
}

bool GLProgramCache::reloadDefaultGLPrograms()
{
    bool allBuilt = true;
    for (auto& [name, program] : _programs) {
        if (!program->reload()) {
            log("<GLProgramCache> cannot rebuild the program %s", name.c_str());
            allBuilt = false;
        }
    }
    return allBuilt;
}

} // namespace engine

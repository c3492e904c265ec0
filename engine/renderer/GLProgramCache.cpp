#include "engine/renderer/GLProgramCache.h"

#include "engine/base/Log.h"
#include "engine/renderer/Shaders.h"

namespace engine {

namespace {

GLProgramCache* g_cache = nullptr;

struct BuiltInProgram {
    const char* name;
    const char* const* vertex;
    const char* const* fragment;
};

const BuiltInProgram kBuiltIns[] = {
    {GLProgram::SHADER_POSITION_TEXTURE_COLOR, &shaders::positionTextureColorVert, &shaders::positionTextureColorFrag},
    {GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MV, &shaders::positionTextureColorNoModelViewVert,
     &shaders::positionTextureColorFrag},
    {GLProgram::SHADER_POSITION_COLOR, &shaders::positionColorVert, &shaders::positionColorFrag},
    {GLProgram::SHADER_POSITION_TEXTURE_GREY, &shaders::positionTextureColorNoModelViewVert,
     &shaders::positionTextureGreyFrag},
    {GLProgram::SHADER_DISTANCE_FIELD_GLOW, &shaders::positionTextureColorNoModelViewVert,
     &shaders::distanceFieldGlowFrag},
    {GLProgram::SHADER_POSITION_TEXTURE_UV_FIX, &shaders::positionTextureColorNoModelViewVert,
     &shaders::positionTextureUVFixFrag},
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
        GLProgram* program = GLProgram::createWithByteArrays(*builtIn.vertex, *builtIn.fragment);
        if (!program) {
            log("<GLProgramCache> cannot build the program %s", name.c_str());
            return nullptr;
        }
        _programs[name] = program;
        return program;
    }
    log("<GLProgramCache> no program named %s", name.c_str());
    return nullptr;
}

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& name)
{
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

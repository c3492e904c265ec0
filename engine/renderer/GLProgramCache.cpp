/*
 * Builds shader programs on demand from a table of built-in sources and keeps them by name, next
 * to one shared state per name. A lookup goes to the map first and to the table only on a miss, so
 * a program added under a built-in name takes its place. Batch programs also exist per texture
 * slot count, under a name with the count as suffix. Building and reloading call GL, so a context
 * must be current.
 */
#include "engine/renderer/GLProgramCache.h"

#include "engine/base/Log.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Shaders.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace engine {

namespace {

GLProgramCache* g_cache = nullptr;

using Role = GLProgram::BatchRole;

// The sources are functions, so text is produced only when a program is built; for batch programs
// it depends on the slot count known at run time.
struct BuiltInProgram {
    const char* name;
    std::string (*vertex)();
    // Batch programs are made for a number of texture slots; the others ignore it.
    std::string (*fragment)(int slots);
    Role role = Role::Single;
};

// Turns a source constant into a function that fits the table; the constant is read at the call.
template <const char* const* text>
std::string fixed()
{
    return *text;
}

template <const char* const* text>
std::string fixedFragment(int)
{
    return *text;
}

const BuiltInProgram kBuiltIns[] = {
    {GLProgram::SHADER_POSITION_TEXTURE_COLOR, fixed<&shaders::positionTextureColorVert>,
     fixedFragment<&shaders::positionTextureColorFrag>},
    {GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MV, [] { return shaders::batchVert(false); }, shaders::batchFrag,
     Role::Sprite},
    {GLProgram::SHADER_POSITION_TEXTURE_COLOR_TINTED, [] { return shaders::batchVert(true); },
     shaders::tintedBatchFrag, Role::TintedSprite},
    {GLProgram::SHADER_POSITION_TEXTURE_COLOR_ALPHA_TEST, [] { return shaders::batchVert(false); },
     shaders::alphaTestBatchFrag, Role::TintedSprite},
    {GLProgram::SHADER_POSITION_COLOR, fixed<&shaders::positionColorVert>, fixedFragment<&shaders::positionColorFrag>},
    {GLProgram::SHADER_POSITION_TEXTURE_GREY, fixed<&shaders::positionTextureColorNoModelViewVert>,
     fixedFragment<&shaders::positionTextureGreyFrag>},
    {GLProgram::SHADER_DISTANCE_FIELD_GLOW, fixed<&shaders::positionTextureColorNoModelViewVert>,
     fixedFragment<&shaders::distanceFieldGlowFrag>},
    {GLProgram::SHADER_POSITION_TEXTURE_UV_FIX, fixed<&shaders::positionTextureColorNoModelViewVert>,
     fixedFragment<&shaders::positionTextureUVFixFrag>},
};

// The cache names of a batch program's variants: "<name>/<slots>".
constexpr char kVariantSeparator = '/';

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
    // Reset so that a later getInstance() starts a new cache instead of returning the deleted one.
    g_cache = nullptr;
}

GLProgramCache::~GLProgramCache() = default;

// Failures are not stored: asking again for a name that did not build tries, and logs, again.
GLProgram* GLProgramCache::getGLProgram(const std::string& name)
{
    if (const auto it = _programs.find(name); it != _programs.end())
        return it->second.get();
    return buildBuiltIn(name);
}

// Doubles from 1 until the count fits, so 3 textures get 4 slots. The limit caps the result: with
// 6 slots available, 5 textures go 1, 2, 4, 8 and end at 6. A count of 0 gives 1.
GLProgram* GLProgramCache::getBatchVariant(const char* name, int textureCount)
{
    int slots = 1;
    while (slots < textureCount && slots < Renderer::getTextureSlotCount())
        slots *= 2;
    slots = std::min(slots, Renderer::getTextureSlotCount());
    return getGLProgram(std::string(name) + kVariantSeparator + std::to_string(slots));
}

GLProgram* GLProgramCache::buildBuiltIn(const std::string& name)
{
    const size_t separator = name.find(kVariantSeparator);
    const std::string base = name.substr(0, separator);
    // A plain name gets the full slot count. A suffix that is not a number reads as 0 and is
    // rejected below.
    const int slots = separator == std::string::npos ? Renderer::getTextureSlotCount()
                                                     : std::atoi(name.c_str() + separator + 1);
    for (const auto& builtIn : kBuiltIns) {
        // A suffix is valid only for batch programs: "PositionColor/2" matches no row and ends in
        // the "no program" log line.
        if (base != builtIn.name || (separator != std::string::npos && builtIn.role == Role::Single) || slots < 1 ||
            slots > Renderer::getTextureSlotCount())
            continue;
        GLProgram* program =
            GLProgram::createWithByteArrays(builtIn.vertex().c_str(), builtIn.fragment(slots).c_str());
        if (!program) {
            log("<GLProgramCache> cannot build the program %s", name.c_str());
            return nullptr;
        }
        if (builtIn.role != Role::Single)
            program->setBatchRole(builtIn.role, slots);
        // Stored under the full name, so a plain name and its variant with the same slot count are
        // two programs. The map's reference keeps the autoreleased program alive.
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

// A null program removes the entry; a built-in name is then built afresh on the next request. Only
// this exact name is affected, not its slot variants.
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
    for (const auto& builtIn : kBuiltIns) {
        getGLProgram(builtIn.name);
        if (builtIn.role == Role::Single)
            continue;
        // With 8 slots this asks for 1, 2, 4 and 8. Programs already cached are just looked up.
        for (int count = 1; count <= Renderer::getTextureSlotCount(); count *= 2)
            getBatchVariant(builtIn.name, count);
    }
}

bool GLProgramCache::reloadDefaultGLPrograms()
{
    bool allBuilt = true;
    // Covers programs added by the game too. Entries are never null, since a failed build is not
    // stored and adding null erases. One failure does not stop the rest.
    for (auto& [name, program] : _programs) {
        if (!program->reload()) {
            log("<GLProgramCache> cannot rebuild the program %s", name.c_str());
            allBuilt = false;
        }
    }
    return allBuilt;
}

} // namespace engine

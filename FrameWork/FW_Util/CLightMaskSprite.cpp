/*
 * Draws a sprite through a light shader whose uniforms are sent from the sprite's fields at each
 * draw. CLightGLProgram pairs the built program with a table of uniform locations; the sprite
 * retains that wrapper and draws with the program inside it. Until init has built one, draw
 * behaves like a plain sprite's.
 */
#include "FrameWork/FW_Util/CLightMaskSprite.h"

#include "engine/renderer/Shaders.h"

using namespace engine;

CLightGLProgram* CLightGLProgram::createWithFragmentFile(const std::string& shaderFile)
{
    GLProgram* built = GLProgram::createWithFragmentFile(shaders::positionTextureColorVert, shaderFile);
    if (!built)
        return nullptr;
    auto* light = new CLightGLProgram();
    light->program = built;
    for (const char* name : kUniformNames)
        light->locations[name] = built->getUniformLocation(name);
    // The caller has to retain the result to keep it, as init does.
    light->autorelease();
    return light;
}

GLint CLightGLProgram::getLocation(const std::string& name) const
{
    const auto it = locations.find(name);
    // The same -1 that OpenGL gives for a uniform the shader does not use.
    return it == locations.end() ? -1 : it->second;
}

CLightMaskSprite::~CLightMaskSprite()
{
    if (program)
        program->release();
}

bool CLightMaskSprite::init(Texture2D* texture, const std::string& shaderFile)
{
    if (!initWithTexture(texture))
        return false;
    texSize = Vec2(960, 640);
    CLightGLProgram* built = CLightGLProgram::createWithFragmentFile(shaderFile);
    if (!built)
        return false;
    // Reached only after a successful build, so a second init whose shader fails keeps the earlier
    // program.
    built->retain();
    if (program)
        program->release();
    program = built;
    setGLProgram(program->getProgram());
    return true;
}

void CLightMaskSprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (program) {
        GLProgramState* state = getGLProgramState();
        // Set before Sprite::draw, so that changed fields show in the same frame.
        state->setUniformVec2("texSize", texSize);
        state->setUniformVec2("c", c);
        state->setUniformFloat("r", r);
        state->setUniformVec4("brightColor", brightColor);
        state->setUniformVec4("darkColor", darkColor);
    }
    Sprite::draw(renderer, transform, flags);
}

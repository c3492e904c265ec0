/*
 * Draws a sprite through a fragment shader read from a file. The factory stores the shader path
 * and then initialises the sprite, which registers a renderer-recreated listener and loads the
 * program. That listener runs the same load again later. Uniform setters and program changes all
 * go through the node's program state.
 */
#include "FrameWork/FW_Util/ShaderNode.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Shaders.h"
#include "engine/resources/TextureCache.h"

using namespace engine;

ShaderNode* ShaderNode::shaderNodeWithVertex(const std::string& shaderFile, const std::string& imageFile)
{
    auto* node = new ShaderNode();
    // Must be set before initWithTexture, because loadShader reads it from there.
    node->shaderFile = shaderFile;
    Texture2D* texture = TextureCache::getInstance().addImage(imageFile);
    if (!texture)
        log("<ShaderNode> cannot load the picture %s", imageFile.c_str());
    return autoreleaseIfInitialized(node, texture && node->initWithTexture(texture));
}

ShaderNode::~ShaderNode()
{
    // Null when initialisation never succeeded, so there is nothing to undo.
    if (!rendererListener)
        return;
    // The callback captures this, so it has to be unregistered before the node is gone. Without a
    // director only the retained reference is dropped.
    if (Director* director = Director::peekInstance())
        director->getEventDispatcher()->removeEventListener(rendererListener);
    rendererListener->release();
}

bool ShaderNode::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    if (!Sprite::initWithTexture(texture, rect, rotated))
        return false;
    // A repeated initialisation keeps the first listener, so the program is not reloaded twice per
    // event.
    if (!rendererListener) {
        // The old program died with the old context: drop it (the sprite program stands in should
        // the file no longer build) and build it again; the uniform values stay.
        rendererListener = Director::getInstance()->getEventDispatcher()->addCustomEventListener(
            Director::EVENT_RENDERER_RECREATED, [this](EventCustom*) {
                getGLProgramState()->setGLProgram(
                    GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MV));
                loadShader();
            });
        // Balanced by the release in the destructor.
        rendererListener->retain();
    }
    loadShader();
    return true;
}

void ShaderNode::loadShader()
{
    // Sets the flip rather than toggling it, so repeated loads do not turn the picture back.
    setFlippedY(true);
    GLProgram* program = GLProgram::createWithFragmentFile(shaders::positionTextureColorNoModelViewVert, shaderFile);
    if (!program) {
        log("<ShaderNode> the shader %s is not used", shaderFile.c_str());
        return;
    }
    getGLProgramState()->setGLProgram(program);
}

void ShaderNode::setUniformInt(const std::string& name, int value) { getGLProgramState()->setUniformInt(name, value); }

void ShaderNode::setUniformFloat(const std::string& name, float value)
{
    getGLProgramState()->setUniformFloat(name, value);
}

void ShaderNode::setUniformVec2(const std::string& name, const Vec2& value)
{
    getGLProgramState()->setUniformVec2(name, value);
}

void ShaderNode::setUniformVec4(const std::string& name, const Vec4& value)
{
    getGLProgramState()->setUniformVec4(name, value);
}

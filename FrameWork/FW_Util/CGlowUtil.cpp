/*
 * Switches a node tree to the cached glow program with a colour, or back to the shared plain
 * state. Both fetch the cached object before walking the tree, so if it is missing no node is
 * changed.
 */
#include "FrameWork/FW_Util/CGlowUtil.h"

#include "FrameWork/FW_Util/NodeTree.h"
#include "engine/renderer/GLProgramCache.h"

using namespace engine;

void CGlowUtil::addGlowToNode(Node* node, const Color3B& colour)
{
    if (!node)
        return;
    GLProgram* glow = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_DISTANCE_FIELD_GLOW);
    if (!glow)
        return;
    // Scales bytes to the shader's range: a channel of 51 becomes 0.2.
    const Vec3 effectColor{colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f};
    forEachNodeInTree(node, [&](Node* n) {
        // The program goes in first; otherwise the colour would be set on the state the node had
        // before.
        n->setGLProgram(glow);
        n->getGLProgramState()->setUniformVec3("v_effectColor", effectColor);
    });
}

void CGlowUtil::removeGlowFromNode(Node* node)
{
    if (!node)
        return;
    GLProgramState* plain = GLProgramCache::getInstance()->getSharedState(GLProgram::SHADER_POSITION_TEXTURE_COLOR);
    if (!plain)
        return;
    forEachNodeInTree(node, [plain](Node* n) { n->setGLProgramState(plain); });
}

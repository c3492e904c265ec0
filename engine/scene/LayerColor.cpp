/*
 * Keeps one member quad in step with the node's size and displayed colour, and submits it as a
 * single command on each draw. Size changes arrive through the setContentSize override and rewrite
 * the corners; colour and opacity changes arrive through the updateColor hook and rewrite the
 * vertex colours.
 */
#include "engine/scene/LayerColor.h"

#include "engine/director/Director.h"
#include "engine/renderer/Renderer.h"

namespace engine {

LayerColor* LayerColor::create()
{
    auto* layer = new LayerColor();
    return autoreleaseIfInitialized(layer, layer->init());
}

LayerColor* LayerColor::create(const Color4B& color)
{
    const Size visible = Director::getInstance()->getVisibleSize();
    return create(color, visible.width, visible.height);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height)
{
    auto* layer = new LayerColor();
    return autoreleaseIfInitialized(layer, layer->initWithColor(color, width, height));
}

bool LayerColor::init()
{
    const Size visible = Director::getInstance()->getVisibleSize();
    return initWithColor(Color4B{0, 0, 0, 0}, visible.width, visible.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height)
{
    if (!Layer::init())
        return false;
    useSharedGLProgramState(GLProgram::SHADER_POSITION_COLOR);
    setColor(Color3B{color.r, color.g, color.b});
    setOpacity(color.a);
    // Replaces the visible size that Layer::init() set through the same override.
    setContentSize(Size(width, height));
    // Without a program state the layer cannot draw, so init fails and create() returns null.
    return drawingProgramState() != nullptr;
}

void LayerColor::setContentSize(const Size& size)
{
    // The base call comes first because updateVertices() reads the stored size back.
    Layer::setContentSize(size);
    updateVertices();
}

void LayerColor::updateVertices()
{
    const Size& size = getContentSize();
    _quad.bl.x = _quad.tl.x = 0;
    _quad.br.x = _quad.tr.x = size.width;
    _quad.bl.y = _quad.br.y = 0;
    _quad.tl.y = _quad.tr.y = size.height;
}

void LayerColor::updateColor()
{
    const Color3B& color = getDisplayedColor();
    for (V3F_C4B_T2F* v : {&_quad.tl, &_quad.bl, &_quad.tr, &_quad.br}) {
        v->r = color.r;
        v->g = color.g;
        v->b = color.b;
        v->a = getDisplayedOpacity();
    }
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t)
{
    QuadCommand command;
    command.programState = drawingProgramState();
    command.blendFunc = _blendFunc;
    command.quads = &_quad;
    command.quadCount = 1;
    // The corners are in the layer's own space; this matrix places them.
    command.modelView = transform;
    renderer->addCommand(command);
}

} // namespace engine

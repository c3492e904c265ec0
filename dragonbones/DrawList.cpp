#include "dragonbones/DrawList.h"

#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/resources/Texture2D.h"

namespace dragonbones {

void DrawList::clear()
{
    _quads.clear();
    _runs.clear();
}

DrawRun& DrawList::runFor(engine::Texture2D* texture, BlendMode blendMode)
{
    if (_runs.empty() || _runs.back().texture != texture || _runs.back().blendMode != blendMode)
        _runs.push_back({texture, blendMode, _quads.size(), 0});
    return _runs.back();
}

void DrawList::addQuad(engine::Texture2D* texture, BlendMode blendMode, const engine::V3F_C4B_T2F_Quad& quad)
{
    ++runFor(texture, blendMode).quadCount;
    _quads.push_back(quad);
}

void DrawList::addTriangle(engine::Texture2D* texture, BlendMode blendMode, const engine::V3F_C4B_T2F& a,
                           const engine::V3F_C4B_T2F& b, const engine::V3F_C4B_T2F& c)
{
    // Drawn as (tl, bl, tr) and (tr, bl, br): with br on tr the second triangle has no area.
    addQuad(texture, blendMode, engine::V3F_C4B_T2F_Quad{a, b, c, c});
}

engine::BlendFunc blendFuncFor(BlendMode mode, bool premultipliedAlpha)
{
    const GLenum source = premultipliedAlpha ? GL_ONE : GL_SRC_ALPHA;
    switch (mode) {
    case BlendMode::Add:
        return {source, GL_ONE};
    case BlendMode::Multiply:
        return {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA};
    case BlendMode::Screen:
        return {GL_ONE, GL_ONE_MINUS_SRC_COLOR};
    case BlendMode::Normal:
        break;
    }
    return {source, GL_ONE_MINUS_SRC_ALPHA};
}

void submitDrawList(engine::Renderer& renderer, const DrawList& list, const engine::Mat4& modelView,
                    engine::GLProgramState* programState)
{
    for (const DrawRun& run : list.runs()) {
        engine::QuadCommand command;
        command.texture = run.texture;
        command.programState = programState;
        command.blendFunc = blendFuncFor(run.blendMode, run.texture && run.texture->hasPremultipliedAlpha());
        command.quads = list.quads().data() + run.firstQuad;
        command.quadCount = run.quadCount;
        command.modelView = modelView;
        renderer.addCommand(command);
    }
}

} // namespace dragonbones

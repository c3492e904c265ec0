/*
 * Gathers triangles into shared vertex and index arrays and cuts them into runs that can each go
 * out as one draw command. The caller clears the list, then for each shape calls beginShape, fills
 * the vertices it returns and names triangles with addTriangle. submitDrawList turns the runs into
 * renderer commands in the order they were begun.
 */
#include "dragonbones/DrawList.h"

#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/resources/Texture2D.h"

namespace dragonbones {

void DrawList::clear()
{
    _vertices.clear();
    _indices.clear();
    _runs.clear();
}

engine::V3F_C4B_T2F* DrawList::beginShape(engine::Texture2D* texture, BlendMode blendMode, AddedColor added,
                                          size_t vertexCount)
{
    // A run ends where its state changes or its vertices would no longer fit 16-bit indices.
    if (_runs.empty() || _runs.back().texture != texture || _runs.back().blendMode != blendMode ||
        _runs.back().added != added || _runs.back().vertexCount + vertexCount > engine::Renderer::MAX_VERTICES_PER_DRAW)
        _runs.push_back({texture, blendMode, added, _vertices.size(), 0, _indices.size(), 0});
    DrawRun& run = _runs.back();
    // Taken before the count grows: a second quad in a run starts at 4, and addTriangle turns its
    // 0, 1, 2 into 4, 5, 6.
    _shapeStart = uint16_t(run.vertexCount);
    run.vertexCount += vertexCount;
    // May move the array, so a pointer from an earlier beginShape no longer holds.
    _vertices.resize(_vertices.size() + vertexCount);
    return _vertices.data() + _vertices.size() - vertexCount;
}

void DrawList::addTriangle(uint16_t a, uint16_t b, uint16_t c)
{
    for (const uint16_t i : {a, b, c})
        _indices.push_back(uint16_t(_shapeStart + i));
    _runs.back().indexCount += 3;
}

engine::BlendFunc blendFuncFor(BlendMode mode, bool premultipliedAlpha)
{
    // Premultiplied colours already carry their alpha; multiplying by it again would darken
    // half-transparent pixels.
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
        // A shape begun without triangles can leave a run with nothing to draw.
        if (run.indexCount == 0)
            continue;
        const bool premultiplied = run.texture && run.texture->hasPremultipliedAlpha();
        engine::QuadTint tint;
        tint.addR = run.added.r;
        tint.addG = run.added.g;
        tint.addB = run.added.b;
        tint.premultiplied = premultiplied;
        engine::TrianglesCommand command;
        command.texture = run.texture;
        command.programState = programState;
        command.blendFunc = blendFuncFor(run.blendMode, premultiplied);
        // Indices restart with each run, so the vertex pointer has to start at the run's first
        // vertex.
        command.vertices = list.vertices().data() + run.firstVertex;
        command.vertexCount = run.vertexCount;
        command.indices = list.indices().data() + run.firstIndex;
        command.indexCount = run.indexCount;
        command.modelView = modelView;
        command.tint = run.added.any() ? &tint : nullptr;
        renderer.addCommand(command);
    }
}

} // namespace dragonbones

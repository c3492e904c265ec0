#pragma once
// The textured, coloured triangles one armature draws in a frame, in drawing order, cut into runs
// of one texture, blend mode and additive colour; and the one function that hands them to the
// engine's renderer.

#include "dragonbones/SkeletonData.h"
#include "engine/base/Mat4.h"
#include "engine/renderer/RenderTypes.h"

#include <cstdint>
#include <vector>

namespace engine {
class GLProgramState;
class Renderer;
class Texture2D;
} // namespace engine

namespace dragonbones {

// What a slot adds to its colour (its colour offsets); all zero draws in the plain layout.
struct AddedColor {
    uint8_t r = 0, g = 0, b = 0;
    bool any() const { return r || g || b; }
    bool operator==(const AddedColor&) const = default;
};

struct DrawRun {
    engine::Texture2D* texture = nullptr;
    BlendMode blendMode = BlendMode::Normal;
    AddedColor added;
    size_t firstVertex = 0, vertexCount = 0;
    size_t firstIndex = 0, indexCount = 0; // indices count from the run's first vertex
};

class DrawList {
public:
    void clear();
    // Starts a shape of `vertexCount` vertices (node space, y up) and returns where they go;
    // addTriangle then names them by their number in the shape.
    engine::V3F_C4B_T2F* beginShape(engine::Texture2D* texture, BlendMode blendMode, AddedColor added,
                                    size_t vertexCount);
    void addTriangle(uint16_t a, uint16_t b, uint16_t c);

    const std::vector<engine::V3F_C4B_T2F>& vertices() const { return _vertices; }
    const std::vector<uint16_t>& indices() const { return _indices; }
    const std::vector<DrawRun>& runs() const { return _runs; }
    bool empty() const { return _indices.empty(); }

private:
    std::vector<engine::V3F_C4B_T2F> _vertices;
    std::vector<uint16_t> _indices;
    std::vector<DrawRun> _runs;
    uint16_t _shapeStart = 0; // the current shape's first vertex within its run
};

// The engine's blend factors for a slot's blend mode.
engine::BlendFunc blendFuncFor(BlendMode mode, bool premultipliedAlpha);

// Queues the list on the renderer, one command per run, with the node's model-view transform.
void submitDrawList(engine::Renderer& renderer, const DrawList& list, const engine::Mat4& modelView,
                    engine::GLProgramState* programState);

} // namespace dragonbones

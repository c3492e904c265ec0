#pragma once
// The textured, coloured triangles one armature draws in a frame, in drawing order, cut into runs
// of one texture and blend mode; and the one function that hands them to the engine's renderer.

#include "dragonbones/SkeletonData.h"
#include "engine/base/Mat4.h"
#include "engine/renderer/RenderTypes.h"

#include <vector>

namespace engine {
class GLProgramState;
class Renderer;
class Texture2D;
} // namespace engine

namespace dragonbones {

struct DrawRun {
    engine::Texture2D* texture = nullptr;
    BlendMode blendMode = BlendMode::Normal;
    size_t firstQuad = 0;
    size_t quadCount = 0;
};

class DrawList {
public:
    void clear();
    // Quad corners in node space (y up).
    void addQuad(engine::Texture2D* texture, BlendMode blendMode, const engine::V3F_C4B_T2F_Quad& quad);
    // A triangle rides in a quad whose second triangle is empty.
    void addTriangle(engine::Texture2D* texture, BlendMode blendMode, const engine::V3F_C4B_T2F& a,
                     const engine::V3F_C4B_T2F& b, const engine::V3F_C4B_T2F& c);

    const std::vector<engine::V3F_C4B_T2F_Quad>& quads() const { return _quads; }
    const std::vector<DrawRun>& runs() const { return _runs; }
    bool empty() const { return _quads.empty(); }

private:
    DrawRun& runFor(engine::Texture2D* texture, BlendMode blendMode);

    std::vector<engine::V3F_C4B_T2F_Quad> _quads;
    std::vector<DrawRun> _runs;
};

// The engine's blend factors for a slot's blend mode on a texture with premultiplied alpha.
engine::BlendFunc blendFuncFor(BlendMode mode, bool premultipliedAlpha);

// Queues the list on the renderer, one command per run, with the node's model-view transform.
void submitDrawList(engine::Renderer& renderer, const DrawList& list, const engine::Mat4& modelView,
                    engine::GLProgramState* programState);

} // namespace dragonbones

#pragma once
// What nodes hand to the renderer while they are visited: quads or triangles to batch, or a
// callback of their own.

#include "engine/base/Mat4.h"
#include "engine/renderer/RenderTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace engine {

class GLProgramState;
class Texture2D;

// Quads in the node's own space with the node's model-view transform. The renderer copies and
// transforms them when the command is added, so the command may be a temporary.
struct QuadCommand {
    Texture2D* texture = nullptr;  // null: untextured (position-colour programs)
    GLProgramState* programState = nullptr;
    BlendFunc blendFunc;
    const V3F_C4B_T2F_Quad* quads = nullptr;
    size_t quadCount = 0;
    Mat4 modelView;
    // Set: drawn in the tinted layout (with the sprite program's tinted form). Null: plain.
    const QuadTint* tint = nullptr;
};

// Indexed triangles (three indices each, into the command's vertices) in the node's space, copied
// like quads and batched with them: meshes, filled shapes.
struct TrianglesCommand {
    Texture2D* texture = nullptr;
    GLProgramState* programState = nullptr;
    BlendFunc blendFunc;
    const V3F_C4B_T2F* vertices = nullptr;
    size_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    size_t indexCount = 0;
    Mat4 modelView;
    const QuadTint* tint = nullptr;
};

// A callback run at draw time, in queue order, for nodes that issue their own GL calls. The node
// owns the command; it must stay alive until the frame is drawn. The renderer restores its own
// state (blending, depth, scissor, stencil, colour mask, buffers, program) after the callback.
struct CustomCommand {
    std::function<void()> func;
};

} // namespace engine

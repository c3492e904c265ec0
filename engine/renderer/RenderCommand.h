#pragma once
// What nodes hand to the renderer while they are visited: quads to batch, or a callback of their own.

#include "engine/base/Mat4.h"
#include "engine/renderer/RenderTypes.h"

#include <cstddef>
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
};

// A callback run at draw time, in queue order, for nodes that issue their own GL calls. The node
// owns the command; it must stay alive until the frame is drawn. The renderer sets up its own
// state again after the callback.
struct CustomCommand {
    std::function<void()> func;
};

} // namespace engine

#pragma once
// Queues what the scene graph draws during a visit and draws it in order: consecutive quads that
// share texture, program, uniforms and blending go into one draw call; custom commands run their
// callback; render targets draw their own queue into an off-screen framebuffer.

#include "engine/base/Geometry.h"
#include "engine/base/Mat4.h"
#include "engine/base/Ref.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/resources/Texture2D.h"

#include <GLES2/gl2.h>

#include <vector>

namespace engine {

// An off-screen framebuffer that a group of commands draws into.
struct RenderTarget {
    GLuint framebuffer = 0;
    int width = 0, height = 0;
    Mat4 projection;
    GLbitfield clearFlags = 0;  // GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT
    Color4F clearColor{0, 0, 0, 0};
    float clearDepth = 1;
    int clearStencil = 0;
};

class Renderer {
public:
    // Quads per draw call: 16-bit indices address 65536 vertices.
    static constexpr size_t MAX_QUADS_PER_DRAW = 65536 / 4;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void addCommand(const QuadCommand& command);
    void addCommand(CustomCommand* command);

    // Commands added until the matching popRenderTarget() draw into the target, at this place in
    // the queue. Targets nest.
    void pushRenderTarget(const RenderTarget& target);
    void popRenderTarget();
    size_t getRenderTargetDepth() const { return _queueStack.size() - 1; }

    // The director brackets its visit of the scene with these; render targets closed outside a
    // frame draw at once.
    void beginFrame() { _inFrame = true; }
    void endFrame();
    bool isInFrame() const { return _inFrame; }

    // Draws everything queued so far, in order, and empties the queue. Refused (logged) while a
    // render target is still open.
    void render();

    // The projection of what is drawing now (the screen's, or the target's while a target draws).
    void setProjection(const Mat4& projection) { _projection = projection; }
    const Mat4& getProjection() const { return _projection; }

    // Draw calls issued for quads since the last reset (the director resets it every frame).
    size_t getDrawCallCount() const { return _drawCalls; }
    size_t getDrawnQuadCount() const { return _drawnQuads; }
    void resetStats() { _drawCalls = _drawnQuads = 0; }

    // Deletes nothing (the old names died with the lost context) and makes the buffers again.
    void recreateGLObjects();

private:
    struct Item;
    using Queue = std::vector<Item>;

    Queue& currentQueue() { return _queues[_queueStack.back()]; }
    // Callbacks of custom commands must not queue more: logs and says so.
    bool refusedWhileDrawing(const char* operation) const;
    bool ensureGLObjects();
    void executeQueue(size_t queueIndex);
    void drawQuads(const Item& item);
    void drawTarget(const Item& item);
    void bindQuadBuffers(size_t firstQuad);
    void resetQueues();

    std::vector<Queue> _queues;
    std::vector<size_t> _queueStack;
    std::vector<RenderTarget> _targets;
    std::vector<V3F_C4B_T2F_Quad> _quads;
    Mat4 _projection;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    bool _inFrame = false;
    bool _rendering = false;
    size_t _drawCalls = 0;
    size_t _drawnQuads = 0;
};

} // namespace engine

#pragma once
// Queues what the scene graph draws during a visit and draws it in scene-graph order. Quads and
// triangles go into batches: consecutive commands that share blending, program and uniforms go
// into one draw call even across textures (each vertex names one of the batch's texture slots,
// as many as the GL offers to a fragment shader, capped at MAX_TEXTURE_SLOTS) and across the
// plain and tinted looks of the sprite program (a plain quad joins a tinted batch with a neutral
// tint). Custom commands run their callback; render targets draw their own queue into an
// off-screen framebuffer; scissor and stencil clipping are commands in the queue.
//
// Every pass (the screen, each render target) carries its projection and the view rectangle that
// projection shows, so nodes outside the pass being collected can skip submitting (isCulled).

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
    // Vertices per draw call: 16-bit indices address 65536 vertices.
    static constexpr size_t MAX_VERTICES_PER_DRAW = 65536;
    static constexpr size_t MAX_QUADS_PER_DRAW = MAX_VERTICES_PER_DRAW / 4;
    // Upper bound of texture slots per batch (the GL may offer fewer, never below 8 on the
    // devices we run on).
    static constexpr int MAX_TEXTURE_SLOTS = 16;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void addCommand(const QuadCommand& command);
    void addCommand(const TrianglesCommand& command);
    void addCommand(CustomCommand* command);

    // Commands added until the matching popRenderTarget() draw into the target, at this place in
    // the queue. Targets nest.
    void pushRenderTarget(const RenderTarget& target);
    void popRenderTarget();
    size_t getRenderTargetDepth() const { return _passes.size() - 1; }

    // Commands added until popScissor() draw only inside the rectangle (units of the pass being
    // collected, the space its projection maps), intersected with an enclosing scissor.
    void pushScissor(const Rect& rect);
    void popScissor();

    // Stencil clipping: what is added between beginStencilMask and endStencilMask draws no colour
    // but marks the mask (pixels with alpha at or below alphaThreshold do not mark, 1 marks every
    // drawn pixel); what follows until popStencil draws only inside the mask (outside when
    // inverted). Masks nest, up to the stencil bits of the framebuffer.
    void beginStencilMask(bool inverted, float alphaThreshold = 1);
    void endStencilMask();
    void popStencil();

    // The director brackets its visit of the scene with these; render targets closed outside a
    // frame draw at once.
    void beginFrame() { _inFrame = true; }
    void endFrame();
    bool isInFrame() const { return _inFrame; }

    // Draws everything queued so far, in order, and empties the queue. Refused (logged) while a
    // render target is still open.
    void render();

    // The screen's projection (the director sets it every frame); also fixes the screen pass's
    // view rectangle.
    void setProjection(const Mat4& projection);
    // The projection of what is drawing now (the screen's, or the target's while a target draws).
    const Mat4& getProjection() const { return _projection; }

    // What the pass being collected shows, in its own units.
    const Rect& getViewRect() const { return _passes.back().view; }
    // True (and counted) when the rectangle, in the space of the transform, lies wholly outside
    // the view of the pass being collected.
    bool isCulled(const Mat4& transform, const Rect& localRect);

    // Per frame (the director resets them every frame): draw calls for batches, quads and
    // triangles drawn, nodes culled.
    size_t getDrawCallCount() const { return _drawCalls; }
    size_t getDrawnQuadCount() const { return _drawnQuads; }
    size_t getDrawnTriangleCount() const { return _drawnTriangles; }
    size_t getCulledCount() const { return _culled; }
    void resetStats() { _drawCalls = _drawnQuads = _drawnTriangles = _culled = 0; }

    // Texture slots a multi-texture batch uses (from the GL, at most MAX_TEXTURE_SLOTS).
    static int getTextureSlotCount();

    // Deletes nothing (the old names died with the lost context) and makes the buffers again.
    void recreateGLObjects();

private:
    struct Item;
    struct Batch;
    struct Pass {
        size_t queue = 0;
        Rect view;
        int stencilDepth = 0;
        std::vector<float> maskThresholds;  // of masks being collected
    };
    struct DrawState;
    using Queue = std::vector<Item>;

    Queue& currentQueue() { return _queues[_passes.back().queue]; }
    // Callbacks of custom commands must not queue more: logs and says so.
    bool refusedWhileDrawing(const char* operation) const;
    bool ensureGLObjects();
    Batch* batchFor(const GLProgramState* state, Texture2D* texture, const BlendFunc& blend, bool tinted,
                    size_t vertexCount, uint8_t& slot);
    // Transforms vertexAt(0 .. count - 1) into the batch.
    template <typename VertexAt>
    void appendVertices(Batch& batch, size_t count, VertexAt vertexAt, const Mat4& m, uint8_t slot,
                        const QuadTint* tint);
    void convertToTinted(Batch& batch);
    void executeQueue(size_t queueIndex, DrawState& state);
    void drawBatch(const Batch& batch, DrawState& state);
    void drawTarget(const Item& item, DrawState& outer);
    void restoreState(const DrawState& state);
    void applyScissor(const DrawState& state);
    void applyStencilTest(const DrawState& state);
    void bindBatchBuffers(const Batch& batch);
    void resetQueues();
    GLProgramState* tintedState();
    // The batch program made for as few texture slots as the batch uses.
    const GLProgram* variantFor(const Batch& batch, bool alphaTest);

    std::vector<Queue> _queues;
    size_t _usedQueues = 1;
    std::vector<Pass> _passes;
    std::vector<RenderTarget> _targets;
    std::vector<Batch> _batches;
    std::vector<RefPtr<Texture2D>> _batchTextures;
    std::vector<Rect> _scissorRects;
    std::vector<BatchVertex> _plainVertices;
    std::vector<TintedBatchVertex> _tintedVertices;
    std::vector<uint16_t> _indices;
    RefPtr<GLProgramState> _tintedState;
    // Per family (plain, tinted, alpha test) and slot count 1, 2, 4, 8, 16.
    RefPtr<GLProgram> _variants[3][5];
    Mat4 _projection;
    Mat4 _screenProjection;
    GLuint _plainBuffer = 0;
    GLuint _tintedBuffer = 0;
    GLuint _indexBuffer = 0;
    bool _inFrame = false;
    bool _rendering = false;
    bool _stencilShortageLogged = false;
    size_t _drawCalls = 0;
    size_t _drawnQuads = 0;
    size_t _drawnTriangles = 0;
    size_t _culled = 0;
};

} // namespace engine

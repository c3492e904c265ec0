/*
 * Records what nodes draw during a visit and plays it back with as few GL draw calls as it can.
 * Quads and triangles are transformed on the CPU into shared vertex, index and texture arrays, and
 * consecutive compatible commands grow the same batch. Custom callbacks, render targets, scissors
 * and masks become items between the batches, so playback keeps the recorded order. A render
 * target gets a queue of its own, which an item in the enclosing queue runs. render() uploads the
 * arrays once, walks queue 0 and then empties everything for the next frame; recording calls are
 * refused while it runs.
 */
#include "engine/renderer/Renderer.h"

#include "engine/base/Log.h"
#include "engine/renderer/GLError.h"
#include "engine/renderer/GLProgramCache.h"

#include <algorithm>
#include <cstddef>

namespace engine {

// One draw call in the making. Its ranges point into the shared arrays: firstVertex counts in the
// tinted array when tinted is set and in the plain one otherwise. The batch can grow only while
// its ranges are the last in those arrays.
struct Renderer::Batch {
    RefPtr<GLProgramState> programState;
    BlendFunc blendFunc;
    bool tinted = false;
    // Below 1: a stencil mask, drawn with the alpha test of that threshold.
    float alphaThreshold = 1;
    // The most textures the batch may hold: the device's slot count for programs with a batch
    // role, 1 for other programs, so that with those a change of texture starts a new batch.
    int slotLimit = 1;
    size_t firstTexture = 0;
    int textureCount = 0;
    size_t firstVertex = 0, vertexCount = 0;
    size_t firstIndex = 0, indexCount = 0;
    size_t quads = 0, triangles = 0;
};

// One step of a queue. Only the fields its kind needs are set. Any item that is not a batch also
// ends the growth of the batch before it, because batchFor looks only at the last item of the
// queue.
struct Renderer::Item {
    enum class Kind { Batch, Custom, Target, ScissorPush, ScissorPop, MaskBegin, MaskEnd, StencilPop };
    Kind kind = Kind::Batch;
    size_t index = 0;  // batch, target or scissor rectangle
    size_t queue = 0;  // Target: the queue drawn into it
    bool inverted = false;
    CustomCommand* custom = nullptr;
};

// What the drawing of one pass has set up, so it can be set again after a custom command or a
// nested target. Fixed sizes: drawing a frame allocates nothing.
struct Renderer::DrawState {
    static constexpr int MAX_SCISSORS = 16;
    static constexpr int MAX_STENCILS = 8;
    GLuint framebuffer = 0;
    GLint viewport[4] = {};
    Mat4 projection;
    // Pixel rectangles as x, y, width, height. Each is already cut down by the one outside it, so
    // applying the innermost alone gives the whole nesting.
    GLint scissors[MAX_SCISSORS][4] = {};
    int scissorDepth = 0;
    bool stencilInverted[MAX_STENCILS] = {};
    int stencilDepth = 0;
    // While this is above 0 the ignored masks are the innermost ones, so StencilPop takes from
    // this count before it lowers stencilDepth.
    int ignoredStencils = 0;  // masks past the framebuffer's stencil bits: children unclipped
    bool maskOpen = false;
    // Kept per pass because the number of stencil bits depends on the framebuffer bound at the
    // time.
    GLint stencilBits = -1;   // read on first use
};

namespace {

constexpr const char* kAlphaThresholdUniform = "u_alphaValue";
// A quad's corners in the order its vertices go into the batch.
constexpr V3F_C4B_T2F V3F_C4B_T2F_Quad::*kQuadCorners[] = {&V3F_C4B_T2F_Quad::tl, &V3F_C4B_T2F_Quad::bl,
                                                           &V3F_C4B_T2F_Quad::tr, &V3F_C4B_T2F_Quad::br};
static_assert(Renderer::MAX_TEXTURE_SLOTS <= 1 << 4, "variants are kept for 1, 2, 4, 8 and 16 slots");

// Transforming on the CPU lets nodes with different transforms share a batch. The matrix is
// column-major with the translation in m[12] to m[14]. The bottom row is not used, so there is no
// perspective divide here and the matrix must be affine.
void transformInto(const V3F_C4B_T2F& v, const Mat4& m, BatchVertex& o, uint8_t slot)
{
    o.x = m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z + m.m[12];
    o.y = m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z + m.m[13];
    o.z = m.m[2] * v.x + m.m[6] * v.y + m.m[10] * v.z + m.m[14];
    o.r = v.r;
    o.g = v.g;
    o.b = v.b;
    o.a = v.a;
    o.u = v.u;
    o.v = v.v;
    o.slot = slot;
}

// A null tint writes the neutral values. Vertices without a tint can therefore sit in a tinted
// batch next to tinted ones.
void applyTint(const QuadTint* tint, TintedBatchVertex& o)
{
    static const QuadTint neutral;
    const QuadTint& t = tint ? *tint : neutral;
    o.addR = t.addR;
    o.addG = t.addG;
    o.addB = t.addB;
    // The byte is read as a normalised attribute, so the shader receives exactly 1.0 or 0.0.
    o.premultiplied = t.premultiplied ? 255 : 0;
    o.hue = t.hue;
    o.saturation = t.saturation;
    o.lightness = t.lightness;
}

// Takes the clip-space corners (-1, -1) and (1, 1) back through the projection to find the visible
// rectangle. The minimum and maximum keep the size positive when the projection flips an axis.
Rect viewOf(const Mat4& projection)
{
    const Mat4 inverse = projection.inverse();
    const Vec3 a = inverse.transformPoint(Vec3{-1, -1, 0});
    const Vec3 b = inverse.transformPoint(Vec3{1, 1, 0});
    const float minX = std::min(a.x, b.x), minY = std::min(a.y, b.y);
    return Rect(minX, minY, std::max(a.x, b.x) - minX, std::max(a.y, b.y) - minY);
}

// True for programs that can sample one of several batch textures. Only these get more than one
// slot, and only these are swapped for a batch variant or the alpha-test program in drawBatch.
bool spriteLike(const GLProgramState& state)
{
    const GLProgram* program = state.getGLProgram();
    return program && program->getBatchRole() != GLProgram::BatchRole::Single;
}

// The plain sprite program without uniform values of its own: draws the same through the tinted
// program with a neutral tint.
bool tintable(const GLProgramState& state)
{
    // The program is not checked for null here: both addCommand overloads turn away states without
    // one before batchFor is reached.
    return state.getGLProgram()->getBatchRole() == GLProgram::BatchRole::Sprite && state.getUniformCount() == 0;
}

} // namespace

Renderer::Renderer() { resetQueues(); }

Renderer::~Renderer()
{
    resetQueues();
    for (GLuint* buffer : {&_plainBuffer, &_tintedBuffer, &_indexBuffer})
        if (*buffer)
            glDeleteBuffers(1, buffer);
}

// The limit is read once and kept for the life of the process, so the first call needs a current
// GL context. If the query fails, units stays 0 and the clamp leaves a single slot for good.
int Renderer::getTextureSlotCount()
{
    static const int slots = [] {
        GLint units = 0;
        glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
        return std::clamp(int(units), 1, MAX_TEXTURE_SLOTS);
    }();
    return slots;
}

// Brings recording back to one open pass on queue 0. Clearing the batches and their textures also
// drops the references that kept program states and textures alive until they were drawn.
void Renderer::resetQueues()
{
    // Queues keep their storage from frame to frame.
    _usedQueues = 1;
    _queues.resize(std::max<size_t>(_queues.size(), 1));
    _queues[0].clear();
    _passes.resize(1);
    _passes[0].queue = 0;
    // Taken from the screen projection, not from _projection, which drawTarget changes while a
    // target is being drawn.
    _passes[0].view = viewOf(_screenProjection);
    _passes[0].maskThresholds.clear();
    _targets.clear();
    _batches.clear();
    _batchTextures.clear();
    _scissorRects.clear();
    _plainVertices.clear();
    _tintedVertices.clear();
    _indices.clear();
}

void Renderer::setProjection(const Mat4& projection)
{
    _projection = projection;
    _screenProjection = projection;
    // The front pass is the screen. Passes opened by pushRenderTarget keep the view of their own
    // projection.
    _passes.front().view = viewOf(projection);
}

// Guards the recording calls against use from a custom command's callback, which runs in the
// middle of executeQueue. The call is logged and dropped, not put off until later.
bool Renderer::refusedWhileDrawing(const char* operation) const
{
    if (_rendering)
        log("<Renderer> %s refused while the queue is being drawn", operation);
    return _rendering;
}

bool Renderer::isCulled(const Mat4& transform, const Rect& localRect)
{
    // The box around the four transformed corners: right for turned, skewed and mirrored nodes.
    const float* m = transform.m;
    const float x0 = localRect.origin.x, y0 = localRect.origin.y;
    const float x1 = localRect.getMaxX(), y1 = localRect.getMaxY();
    const float xs[] = {m[0] * x0 + m[4] * y0 + m[12], m[0] * x1 + m[4] * y0 + m[12], m[0] * x0 + m[4] * y1 + m[12],
                        m[0] * x1 + m[4] * y1 + m[12]};
    const float ys[] = {m[1] * x0 + m[5] * y0 + m[13], m[1] * x1 + m[5] * y0 + m[13], m[1] * x0 + m[5] * y1 + m[13],
                        m[1] * x1 + m[5] * y1 + m[13]};
    const float minX = std::min({xs[0], xs[1], xs[2], xs[3]}), maxX = std::max({xs[0], xs[1], xs[2], xs[3]});
    const float minY = std::min({ys[0], ys[1], ys[2], ys[3]}), maxY = std::max({ys[0], ys[1], ys[2], ys[3]});
    const Rect& view = getViewRect();
    // The comparisons are strict, so a box that only touches the edge of the view still counts as
    // visible. With a quarter turn (m[0] = 0, m[1] = 1, m[4] = -1, m[5] = 0) a 10 by 20 rectangle
    // at the origin covers x from -20 to 0 and y from 0 to 10.
    const bool outside =
        maxX < view.origin.x || minX > view.getMaxX() || maxY < view.origin.y || minY > view.getMaxY();
    if (outside)
        ++_culled;
    return outside;
}

// Fetched on first use and then kept. When the cache gives null, batchFor records the quads in the
// plain layout without their tint, and the next tinted command asks again.
GLProgramState* Renderer::tintedState()
{
    if (!_tintedState)
        _tintedState = GLProgramCache::getInstance()->getSharedState(GLProgram::SHADER_POSITION_TEXTURE_COLOR_TINTED);
    return _tintedState.get();
}

// Picks a program by family and by the number of textures, rounded up to a power of two, and keeps
// it for later batches. The alpha test wins over the tint: a tinted batch in a mask keeps its
// vertex layout but is drawn with the alpha-test family.
const GLProgram* Renderer::variantFor(const Batch& batch, bool alphaTest)
{
    static const char* const families[] = {GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MV,
                                           GLProgram::SHADER_POSITION_TEXTURE_COLOR_TINTED,
                                           GLProgram::SHADER_POSITION_TEXTURE_COLOR_ALPHA_TEST};
    const size_t family = alphaTest ? 2 : batch.tinted ? 1 : 0;
    size_t size = 0;
    // Five textures pass 1, 2 and 4 and stop at 8, giving index 3; one texture gives index 0.
    while ((1 << size) < batch.textureCount)
        ++size;
    RefPtr<GLProgram>& variant = _variants[family][size];
    if (!variant)
        variant = GLProgramCache::getInstance()->getBatchVariant(families[family], batch.textureCount);
    // The full program when a variant cannot be built.
    return variant ? variant.get() : batch.programState->getGLProgram();
}

// Moves a plain batch into the tinted layout so that a tinted command can join it instead of
// starting a new draw call. With 8 vertices from plain 100 on and 40 tinted vertices already
// there, the batch moves to tinted 40 and the plain array shrinks back to 100. The indices stay as
// they are because they count from the batch's first vertex.
void Renderer::convertToTinted(Batch& batch)
{
    // The batch is the last one made, so its vertices end the plain array.
    const size_t first = _tintedVertices.size();
    _tintedVertices.resize(first + batch.vertexCount);
    for (size_t i = 0; i < batch.vertexCount; ++i) {
        _tintedVertices[first + i].base = _plainVertices[batch.firstVertex + i];
        applyTint(nullptr, _tintedVertices[first + i]);
    }
    _plainVertices.resize(batch.firstVertex);
    batch.firstVertex = first;
    batch.tinted = true;
    batch.programState = tintedState();
}

// Finds the batch a command goes into: the last one of the current queue if program, blending,
// mask threshold, vertex count and texture slots allow it, otherwise a new one. It sets slot to
// the texture's place in that batch. The pointer is into _batches and is good only until the next
// call that adds a batch.
Renderer::Batch* Renderer::batchFor(const GLProgramState* state, Texture2D* texture, const BlendFunc& blend,
                                    bool tinted, size_t vertexCount, uint8_t& slot)
{
    // A tint is honoured only for the plain sprite program without uniform values. With another
    // program the command is recorded in the plain layout and its tint is ignored.
    const bool wantsTint = tinted && tintable(*state) && tintedState();
    const Pass& pass = _passes.back();
    const float threshold = pass.maskThresholds.empty() ? 1 : pass.maskThresholds.back();
    Queue& queue = currentQueue();
    if (!queue.empty() && queue.back().kind == Item::Kind::Batch) {
        // The last item of the queue is the batch made last: its textures and vertices end their
        // arrays, so it can grow in place.
        Batch& last = _batches[queue.back().index];
        // A tinted batch also takes untinted sprites, which get neutral values. A plain batch
        // cannot take a tinted command as it stands; that needs the conversion below.
        const bool programFits = last.tinted ? (tintable(*state) || state == last.programState.get())
                                             : !wantsTint && last.programState->drawsLike(*state);
        const bool canConvert = !last.tinted && wantsTint && tintable(*last.programState);
        const bool fits = last.blendFunc == blend && last.alphaThreshold == threshold &&
                          last.vertexCount + vertexCount <= MAX_VERTICES_PER_DRAW && (programFits || canConvert);
        if (fits) {
            const auto begin = _batchTextures.begin() + ptrdiff_t(last.firstTexture);
            const auto found = std::find_if(begin, begin + last.textureCount,
                                            [texture](const RefPtr<Texture2D>& t) { return t.get() == texture; });
            const bool known = found != begin + last.textureCount;
            // With all slots taken, a texture the batch already holds still fits, and only a new
            // one forces another batch. A null texture uses up a slot like any other.
            if (known || last.textureCount < last.slotLimit) {
                // Converting only after every check has passed keeps a batch that the command
                // cannot join in its cheaper plain layout.
                if (canConvert)
                    convertToTinted(last);
                // When the texture is new, found is the end of the batch's range, so the
                // difference is the very slot that the emplace_back below fills.
                slot = uint8_t(found - begin);
                if (!known) {
                    _batchTextures.emplace_back(texture);
                    ++last.textureCount;
                }
                return &last;
            }
        }
    }
    Batch batch;
    batch.programState = wantsTint ? tintedState() : const_cast<GLProgramState*>(state);
    batch.blendFunc = blend;
    batch.tinted = wantsTint;
    batch.alphaThreshold = threshold;
    batch.slotLimit = spriteLike(*state) ? getTextureSlotCount() : 1;
    batch.firstTexture = _batchTextures.size();
    batch.textureCount = 1;
    batch.firstVertex = wantsTint ? _tintedVertices.size() : _plainVertices.size();
    batch.firstIndex = _indices.size();
    _batchTextures.emplace_back(texture);
    Item item;
    item.kind = Item::Kind::Batch;
    item.index = _batches.size();
    queue.push_back(item);
    _batches.push_back(std::move(batch));
    slot = 0;
    return &_batches.back();
}

// Adds count vertices at the end of the array that matches the batch's layout, so the batch must
// be the one batchFor has just returned. The layout decides, not the tint: in a plain batch the
// tint argument is not looked at.
template <typename VertexAt>
void Renderer::appendVertices(Batch& batch, size_t count, VertexAt vertexAt, const Mat4& m, uint8_t slot,
                              const QuadTint* tint)
{
    // Grown once per command and written in place: no per-vertex capacity checks.
    if (batch.tinted) {
        const size_t first = _tintedVertices.size();
        _tintedVertices.resize(first + count);
        TintedBatchVertex* out = _tintedVertices.data() + first;
        for (size_t i = 0; i < count; ++i) {
            transformInto(vertexAt(i), m, out[i].base, slot);
            applyTint(tint, out[i]);
        }
    } else {
        const size_t first = _plainVertices.size();
        _plainVertices.resize(first + count);
        BatchVertex* out = _plainVertices.data() + first;
        for (size_t i = 0; i < count; ++i)
            transformInto(vertexAt(i), m, out[i], slot);
    }
    batch.vertexCount += count;
}

void Renderer::addCommand(const QuadCommand& command)
{
    if (refusedWhileDrawing("addCommand"))
        return;
    if (!command.programState || !command.programState->getGLProgram() || command.quadCount == 0)
        return;
    // Commands too large for one draw are cut into pieces, and each piece asks for a batch again,
    // since the earlier one may have no room left.
    for (size_t done = 0; done < command.quadCount;) {
        const size_t count = std::min(MAX_QUADS_PER_DRAW, command.quadCount - done);
        uint8_t slot = 0;
        Batch* batch = batchFor(command.programState, command.texture, command.blendFunc, command.tint != nullptr,
                                count * 4, slot);
        // Read before appendVertices raises the count: the new indices start at the first vertex
        // this piece adds.
        const size_t base = batch->vertexCount;
        const V3F_C4B_T2F_Quad* quads = command.quads + done;
        // Treats the quads as one flat run of vertices: i = 13 is quad 3, corner 1, its bottom
        // left.
        const auto cornerAt = [quads](size_t i) -> const V3F_C4B_T2F& { return quads[i / 4].*kQuadCorners[i % 4]; };
        appendVertices(*batch, count * 4, cornerAt, command.modelView, slot, command.tint);
        // Corners in the order tl, bl, tr, br: triangles (tl, bl, tr) and (br, tr, bl).
        const size_t firstIndex = _indices.size();
        _indices.resize(firstIndex + count * 6);
        uint16_t* index = _indices.data() + firstIndex;
        for (size_t q = 0; q < count; ++q, index += 6) {
            // Indices count from the batch's first vertex, not from the start of the buffer, which
            // keeps them within 16 bits. With base 8, the second quad (q = 1) starts at 12 and
            // gets 12, 13, 14 and 15, 14, 13.
            const auto corner = uint16_t(base + q * 4);
            index[0] = corner;
            index[1] = uint16_t(corner + 1);
            index[2] = uint16_t(corner + 2);
            index[3] = uint16_t(corner + 3);
            index[4] = uint16_t(corner + 2);
            index[5] = uint16_t(corner + 1);
        }
        batch->indexCount += count * 6;
        batch->quads += count;
        done += count;
    }
}

void Renderer::addCommand(const TrianglesCommand& command)
{
    if (refusedWhileDrawing("addCommand"))
        return;
    if (!command.programState || !command.programState->getGLProgram() || command.vertexCount == 0 ||
        command.indexCount < 3)
        return;
    // Unlike quads, triangles are not split, since their indices may join any of the vertices. A
    // command too large for one draw is dropped whole.
    if (command.vertexCount > MAX_VERTICES_PER_DRAW) {
        log("<Renderer> %zu vertices in one triangles command: at most %zu", command.vertexCount,
            MAX_VERTICES_PER_DRAW);
        return;
    }
    // Indices left over after the last full triangle are dropped: 8 indices draw two triangles.
    const size_t indexCount = command.indexCount - command.indexCount % 3;
    const uint16_t* end = command.indices + indexCount;
    // An index past the command's own vertices would pick up another command's vertices or run off
    // the buffer. The check comes before batchFor, so a refused command leaves no empty batch
    // behind.
    if (std::any_of(command.indices, end, [&](uint16_t i) { return i >= command.vertexCount; })) {
        log("<Renderer> a triangles command indexes past its %zu vertices", command.vertexCount);
        return;
    }
    uint8_t slot = 0;
    Batch* batch = batchFor(command.programState, command.texture, command.blendFunc, command.tint != nullptr,
                            command.vertexCount, slot);
    const auto base = uint16_t(batch->vertexCount);
    const V3F_C4B_T2F* vertices = command.vertices;
    appendVertices(
        *batch, command.vertexCount, [vertices](size_t i) -> const V3F_C4B_T2F& { return vertices[i]; },
        command.modelView, slot, command.tint);
    for (const uint16_t* i = command.indices; i != end; ++i)
        _indices.push_back(uint16_t(base + *i));
    batch->indexCount += indexCount;
    batch->triangles += indexCount / 3;
}

void Renderer::addCommand(CustomCommand* command)
{
    if (refusedWhileDrawing("addCommand"))
        return;
    if (!command || !command->func)
        return;
    Item item;
    item.kind = Item::Kind::Custom;
    item.custom = command;
    currentQueue().push_back(item);
}

// Opens a pass whose drawing goes to a queue of its own until popRenderTarget. The target
// description is copied, so the caller need not keep it.
void Renderer::pushRenderTarget(const RenderTarget& target)
{
    if (refusedWhileDrawing("pushRenderTarget"))
        return;
    Item item;
    item.kind = Item::Kind::Target;
    item.index = _targets.size();
    // Queue 0 is the screen's, so the first target of a frame gets queue 1. Queues left from
    // earlier frames are used again with their storage.
    item.queue = _usedQueues++;
    _targets.push_back(target);
    if (_queues.size() < _usedQueues)
        _queues.emplace_back();
    _queues[item.queue].clear();
    // Must come before the new pass is pushed: the item belongs in the enclosing queue, at the
    // point where the target is to be drawn.
    currentQueue().push_back(item);
    Pass pass;
    pass.queue = item.queue;
    pass.view = viewOf(target.projection);
    _passes.push_back(std::move(pass));
}

void Renderer::popRenderTarget()
{
    if (refusedWhileDrawing("popRenderTarget"))
        return;
    if (_passes.size() <= 1) {
        log("<Renderer> popRenderTarget without a render target");
        return;
    }
    // No item is needed to mark the end, since the target is finished when its queue runs out.
    _passes.pop_back();
}

void Renderer::pushScissor(const Rect& rect)
{
    if (refusedWhileDrawing("pushScissor"))
        return;
    Item item;
    item.kind = Item::Kind::ScissorPush;
    item.index = _scissorRects.size();
    // Kept in the units of the pass's projection. The pixels are worked out at draw time, when the
    // viewport is known.
    _scissorRects.push_back(rect);
    currentQueue().push_back(item);
}

void Renderer::popScissor()
{
    if (refusedWhileDrawing("popScissor"))
        return;
    Item item;
    item.kind = Item::Kind::ScissorPop;
    currentQueue().push_back(item);
}

// The calls go in the order beginStencilMask, the mask's drawing, endStencilMask, the clipped
// content, popStencil.
void Renderer::beginStencilMask(bool inverted, float alphaThreshold)
{
    if (refusedWhileDrawing("beginStencilMask"))
        return;
    Item item;
    item.kind = Item::Kind::MaskBegin;
    item.inverted = inverted;
    currentQueue().push_back(item);
    // batchFor copies the innermost threshold into the batches made while the mask is open. A
    // threshold of 1 means no alpha test: the mask then covers the whole of its geometry,
    // transparent pixels included.
    _passes.back().maskThresholds.push_back(std::clamp(alphaThreshold, 0.0f, 1.0f));
}

void Renderer::endStencilMask()
{
    if (refusedWhileDrawing("endStencilMask"))
        return;
    if (_passes.back().maskThresholds.empty()) {
        log("<Renderer> endStencilMask without a mask");
        return;
    }
    // Only the drawing of the mask ends here. Its stencil level goes on clipping until popStencil.
    _passes.back().maskThresholds.pop_back();
    Item item;
    item.kind = Item::Kind::MaskEnd;
    currentQueue().push_back(item);
}

void Renderer::popStencil()
{
    if (refusedWhileDrawing("popStencil"))
        return;
    Item item;
    item.kind = Item::Kind::StencilPop;
    currentQueue().push_back(item);
}

void Renderer::endFrame()
{
    _inFrame = false;
    render();
}

bool Renderer::ensureGLObjects()
{
    if (_plainBuffer && _tintedBuffer && _indexBuffer)
        return true;
    glGenBuffers(1, &_plainBuffer);
    glGenBuffers(1, &_tintedBuffer);
    glGenBuffers(1, &_indexBuffer);
    GC_CHECK_GL_ERROR_DEBUG();
    return _plainBuffer && _tintedBuffer && _indexBuffer;
}

// Forgets the old buffer names without deleting them. This is for a new GL context, in which the
// old names mean nothing.
void Renderer::recreateGLObjects()
{
    _plainBuffer = _tintedBuffer = _indexBuffer = 0;
    ensureGLObjects();
}

namespace {

template <typename T>
void upload(GLenum target, GLuint buffer, const std::vector<T>& data)
{
    glBindBuffer(target, buffer);
    if (!data.empty())
        glBufferData(target, GLsizeiptr(data.size() * sizeof(T)), data.data(), GL_STREAM_DRAW);
}

} // namespace

void Renderer::render()
{
    if (_rendering)
        return;
    if (_passes.size() > 1) {
        // Nothing is reset here, so what was recorded stays and can be drawn once the target has
        // been closed.
        log("<Renderer> render refused: a render target is still open");
        return;
    }
    if (_queues[0].empty()) {
        resetQueues();
        return;
    }
    if (!ensureGLObjects())
        return;
    _rendering = true;
    // Everything is uploaded before the first draw, because batches refer to their data only by
    // offsets into these three buffers.
    upload(GL_ARRAY_BUFFER, _plainBuffer, _plainVertices);
    upload(GL_ARRAY_BUFFER, _tintedBuffer, _tintedVertices);
    upload(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer, _indices);
    DrawState state;
    GLint framebuffer = 0;
    // The screen pass draws into whatever framebuffer and viewport are set when render() is
    // called, and drawTarget returns to them after each target.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    state.framebuffer = GLuint(framebuffer);
    glGetIntegerv(GL_VIEWPORT, state.viewport);
    state.projection = _projection;
    restoreState(state);
    executeQueue(0, state);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // glClear obeys the stencil write mask, so leaving it at 0 or at a single bit would spoil a
    // later stencil clear done elsewhere.
    glStencilMask(~0u);
    for (GLuint attrib : {VERTEX_ATTRIB_TEX_SLOT, VERTEX_ATTRIB_ADD_COLOR, VERTEX_ATTRIB_HSL})
        glDisableVertexAttribArray(attrib);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GC_CHECK_GL_ERROR_DEBUG();
    _rendering = false;
    resetQueues();
}

// Sets the fixed GL state from the pass's record, before drawing starts and again after anything
// that may have changed it. Buffers, blend factors, program and textures are not set here because
// drawBatch sets them for each batch.
void Renderer::restoreState(const DrawState& state)
{
    glBindFramebuffer(GL_FRAMEBUFFER, state.framebuffer);
    glViewport(state.viewport[0], state.viewport[1], state.viewport[2], state.viewport[3]);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    const GLboolean colour = state.maskOpen ? GL_FALSE : GL_TRUE;
    glColorMask(colour, colour, colour, colour);
    applyScissor(state);
    applyStencilTest(state);
}

void Renderer::applyScissor(const DrawState& state)
{
    // The depth goes on counting past the fixed array so that pushes and pops stay paired. The
    // deepest stored rectangle then stays in force.
    const int depth = std::min(state.scissorDepth, DrawState::MAX_SCISSORS);
    if (depth == 0) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const GLint* r = state.scissors[depth - 1];
    glEnable(GL_SCISSOR_TEST);
    glScissor(r[0], r[1], r[2], r[3]);
}

void Renderer::applyStencilTest(const DrawState& state)
{
    const int active = std::min(state.stencilDepth, int(std::max(state.stencilBits, 0)));
    if (active == 0) {
        glDisable(GL_STENCIL_TEST);
        return;
    }
    glEnable(GL_STENCIL_TEST);
    if (state.maskOpen && state.ignoredStencils == 0) {
        // Drawing the innermost mask: every drawn pixel sets that level's bit.
        const GLuint bit = 1u << (active - 1);
        glStencilMask(bit);
        // GL_NEVER makes every fragment fail, and the first operation, GL_REPLACE, then writes the
        // level's bit. Pixels the alpha test discards never reach the stencil test, so they leave
        // the bit clear.
        glStencilFunc(GL_NEVER, GLint(bit), bit);
        glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
        return;
    }
    // A pixel is drawn only where every level agrees: bit set for a normal mask, clear for an
    // inverted one. With a normal mask outside an inverted one, mask is 3 and ref is 1.
    GLuint mask = 0, ref = 0;
    for (int level = 0; level < active; ++level) {
        mask |= 1u << level;
        if (!state.stencilInverted[level])
            ref |= 1u << level;
    }
    glStencilMask(0);
    glStencilFunc(GL_EQUAL, GLint(ref), mask);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// Plays one queue in order. A Target item comes back here through drawTarget with a fresh state,
// so scissors and masks do not carry over from one pass into another.
void Renderer::executeQueue(size_t queueIndex, DrawState& state)
{
    // The queues cannot change while drawing (refusedWhileDrawing), so references stay valid.
    for (size_t i = 0; i < _queues[queueIndex].size(); ++i) {
        const Item& item = _queues[queueIndex][i];
        switch (item.kind) {
        case Item::Kind::Batch: drawBatch(_batches[item.index], state); break;
        case Item::Kind::Custom:
            item.custom->func();
            restoreState(state);
            break;
        case Item::Kind::Target: drawTarget(item, state); break;
        case Item::Kind::ScissorPush: {
            const Rect& rect = _scissorRects[item.index];
            const Vec3 a = state.projection.transformPoint(Vec3{rect.origin.x, rect.origin.y, 0});
            const Vec3 b = state.projection.transformPoint(Vec3{rect.getMaxX(), rect.getMaxY(), 0});
            const auto toPixel = [&](float ndc, int axis) {
                // Maps -1..1 onto the viewport: in an 800 pixel wide viewport at x 0, 0.5 becomes
                // 1.5 / 2 * 800 = 600.
                return float(state.viewport[axis]) + (ndc + 1) / 2 * float(state.viewport[axis + 2]);
            };
            float x0 = toPixel(std::min(a.x, b.x), 0), x1 = toPixel(std::max(a.x, b.x), 0);
            float y0 = toPixel(std::min(a.y, b.y), 1), y1 = toPixel(std::max(a.y, b.y), 1);
            if (state.scissorDepth > 0 && state.scissorDepth <= DrawState::MAX_SCISSORS) {
                const GLint* outer = state.scissors[state.scissorDepth - 1];
                x0 = std::max(x0, float(outer[0]));
                y0 = std::max(y0, float(outer[1]));
                x1 = std::min(x1, float(outer[0] + outer[2]));
                y1 = std::min(y1, float(outer[1] + outer[3]));
            }
            if (state.scissorDepth < DrawState::MAX_SCISSORS) {
                GLint* r = state.scissors[state.scissorDepth];
                // The edges are rounded rather than the size, so rectangles that share an edge
                // meet without a gap or overlap. From 10.4 to 20.6 gives x 10 and width 11.
                r[0] = GLint(std::lround(x0));
                r[1] = GLint(std::lround(y0));
                // Rectangles that do not overlap would give a negative size, which glScissor
                // rejects as an error. A size of 0 clips everything, as it should.
                r[2] = std::max(0, GLint(std::lround(x1)) - r[0]);
                r[3] = std::max(0, GLint(std::lround(y1)) - r[1]);
            } else {
                log("<Renderer> scissors nested deeper than %d: the inner ones are ignored", DrawState::MAX_SCISSORS);
            }
            ++state.scissorDepth;
            applyScissor(state);
            break;
        }
        case Item::Kind::ScissorPop:
            if (state.scissorDepth > 0)
                --state.scissorDepth;
            applyScissor(state);
            break;
        case Item::Kind::MaskBegin:
            if (state.stencilBits < 0)
                glGetIntegerv(GL_STENCIL_BITS, &state.stencilBits);
            if (state.stencilDepth >= std::min(int(state.stencilBits), DrawState::MAX_STENCILS)) {
                // Once: a target without a stencil buffer would say it every frame.
                if (!_stencilShortageLogged)
                    log("<Renderer> no stencil bit left for a clipping mask: drawn unclipped");
                _stencilShortageLogged = true;
                // Such a mask takes no level, but it is counted so that its StencilPop does not
                // remove an outer mask's level.
                ++state.ignoredStencils;
            } else {
                state.stencilInverted[state.stencilDepth] = item.inverted;
                ++state.stencilDepth;
                // The write mask limits the clear to this level's bit, so the outer masks survive:
                // for the second level only bit value 2 is cleared.
                glStencilMask(1u << (state.stencilDepth - 1));
                glClearStencil(0);
                glClear(GL_STENCIL_BUFFER_BIT);
            }
            state.maskOpen = true;
            // Mask shapes must not show up as colour. This holds for an ignored mask too, which
            // would otherwise be painted as an ordinary picture.
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            applyStencilTest(state);
            break;
        case Item::Kind::MaskEnd:
            state.maskOpen = false;
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            applyStencilTest(state);
            break;
        case Item::Kind::StencilPop:
            if (state.ignoredStencils > 0)
                --state.ignoredStencils;
            else if (state.stencilDepth > 0)
                --state.stencilDepth;
            applyStencilTest(state);
            break;
        }
    }
}

// Points the attributes at the batch's first vertex. OpenGL ES 2.0 has no base vertex for
// glDrawElements, so the start goes into the offsets: a tinted batch from vertex 10 on begins at
// byte 440.
void Renderer::bindBatchBuffers(const Batch& batch)
{
    glBindBuffer(GL_ARRAY_BUFFER, batch.tinted ? _tintedBuffer : _plainBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    const GLsizei stride = batch.tinted ? sizeof(TintedBatchVertex) : sizeof(BatchVertex);
    const size_t base = batch.firstVertex * size_t(stride);
    const auto at = [base](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
    for (GLuint attrib : {VERTEX_ATTRIB_POSITION, VERTEX_ATTRIB_COLOR, VERTEX_ATTRIB_TEX_COORD, VERTEX_ATTRIB_TEX_SLOT})
        glEnableVertexAttribArray(attrib);
    glVertexAttribPointer(VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(BatchVertex, x)));
    glVertexAttribPointer(VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(BatchVertex, r)));
    glVertexAttribPointer(VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(BatchVertex, u)));
    // Not normalised, unlike the colours: slot 3 reaches the shader as 3.0, while a colour byte of
    // 255 arrives as 1.0.
    glVertexAttribPointer(VERTEX_ATTRIB_TEX_SLOT, 1, GL_UNSIGNED_BYTE, GL_FALSE, stride, at(offsetof(BatchVertex, slot)));
    if (!batch.tinted) {
        // The plain layout has no data for these two. Left enabled by an earlier tinted batch,
        // they would still read through that batch's pointers.
        glDisableVertexAttribArray(VERTEX_ATTRIB_ADD_COLOR);
        glDisableVertexAttribArray(VERTEX_ATTRIB_HSL);
        return;
    }
    glEnableVertexAttribArray(VERTEX_ATTRIB_ADD_COLOR);
    glEnableVertexAttribArray(VERTEX_ATTRIB_HSL);
    glVertexAttribPointer(VERTEX_ATTRIB_ADD_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          at(offsetof(TintedBatchVertex, addR)));
    glVertexAttribPointer(VERTEX_ATTRIB_HSL, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(TintedBatchVertex, hue)));
}

void Renderer::drawBatch(const Batch& batch, DrawState&)
{
    if (batch.indexCount == 0)
        return;
    glBlendFunc(batch.blendFunc.src, batch.blendFunc.dst);
    const GLProgramState& state = *batch.programState;
    const bool alphaTest = batch.alphaThreshold < 1 && spriteLike(state);
    // Quads are already in world space: the model-view part of the built-in matrices is identity.
    if (alphaTest || (spriteLike(state) && state.getUniformCount() == 0)) {
        const GLProgram* program = variantFor(batch, alphaTest);
        program->use();
        program->setUniformsForBuiltins(_projection, Mat4::identity());
        if (alphaTest)
            program->setUniformLocationWith1f(program->getUniformLocation(kAlphaThresholdUniform),
                                              batch.alphaThreshold);
    } else {
        batch.programState->apply(_projection, Mat4::identity());
    }
    // Going down from the highest slot leaves unit 0 active at the end, the same unit restoreState
    // selects.
    for (int i = batch.textureCount - 1; i >= 0; --i) {
        const Texture2D* texture = _batchTextures[batch.firstTexture + size_t(i)].get();
        glActiveTexture(GLenum(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, texture ? texture->getName() : 0);
    }
    bindBatchBuffers(batch);
    glDrawElements(GL_TRIANGLES, GLsizei(batch.indexCount), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(batch.firstIndex * sizeof(uint16_t)));
    ++_drawCalls;
    _drawnQuads += batch.quads;
    _drawnTriangles += batch.triangles;
}

// Draws a recorded target in the middle of the enclosing pass, with its own viewport and
// projection and with no scissor or mask open, and then puts the outer pass back.
void Renderer::drawTarget(const Item& item, DrawState& outer)
{
    const RenderTarget& target = _targets[item.index];
    DrawState state;
    state.framebuffer = target.framebuffer;
    state.viewport[2] = target.width;
    state.viewport[3] = target.height;
    state.projection = target.projection;
    // drawBatch takes the projection from this member and not from the state, so it has to change
    // together with the state here and again after the queue.
    _projection = target.projection;
    // Comes before the clear, because glClear obeys the scissor and the colour mask, and the outer
    // pass may have left either of them limited.
    restoreState(state);
    if (target.clearFlags) {
        glClearColor(target.clearColor.r, target.clearColor.g, target.clearColor.b, target.clearColor.a);
        glClearDepthf(target.clearDepth);
        glClearStencil(target.clearStencil);
        glStencilMask(~0u);
        glClear(target.clearFlags);
    }
    executeQueue(item.queue, state);
    _projection = outer.projection;
    restoreState(outer);
}

} // namespace engine

#include "engine/renderer/Renderer.h"

#include "engine/base/Log.h"
#include "engine/renderer/GLError.h"

#include <algorithm>
#include <cstddef>

namespace engine {

struct Renderer::Item {
    enum class Kind { Quads, Custom, Target };
    explicit Item(Kind k) : kind(k) {}
    Kind kind;
    // Quads: a run of _quads drawn with one material.
    RefPtr<Texture2D> texture;
    RefPtr<GLProgramState> programState;
    BlendFunc blendFunc;
    size_t firstQuad = 0;
    size_t quadCount = 0;
    CustomCommand* custom = nullptr;
    // Target: index into _targets and the queue drawn into it.
    size_t target = 0;
    size_t queue = 0;

    bool sameMaterial(const QuadCommand& command) const
    {
        const GLuint name = command.texture ? command.texture->getName() : 0;
        const GLuint ours = texture ? texture->getName() : 0;
        return kind == Kind::Quads && name == ours && blendFunc == command.blendFunc &&
               programState->drawsLike(*command.programState);
    }
};

namespace {

void transformQuad(const V3F_C4B_T2F_Quad& in, const Mat4& m, V3F_C4B_T2F_Quad& out)
{
    const auto apply = [&m](const V3F_C4B_T2F& v, V3F_C4B_T2F& o) {
        o = v;
        o.x = m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z + m.m[12];
        o.y = m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z + m.m[13];
        o.z = m.m[2] * v.x + m.m[6] * v.y + m.m[10] * v.z + m.m[14];
    };
    apply(in.tl, out.tl);
    apply(in.bl, out.bl);
    apply(in.tr, out.tr);
    apply(in.br, out.br);
}

} // namespace

Renderer::Renderer() { resetQueues(); }

Renderer::~Renderer()
{
    resetQueues();
    if (_vertexBuffer)
        glDeleteBuffers(1, &_vertexBuffer);
    if (_indexBuffer)
        glDeleteBuffers(1, &_indexBuffer);
}

void Renderer::resetQueues()
{
    _queues.resize(1);
    _queues[0].clear();
    _queueStack.assign(1, 0);
    _targets.clear();
    _quads.clear();
}

bool Renderer::refusedWhileDrawing(const char* operation) const
{
    if (_rendering)
        log("<Renderer> %s refused while the queue is being drawn", operation);
    return _rendering;
}

void Renderer::addCommand(const QuadCommand& command)
{
    if (refusedWhileDrawing("addCommand"))
        return;
    if (!command.programState || !command.programState->getGLProgram() || command.quadCount == 0)
        return;
    Queue& queue = currentQueue();
    const size_t first = _quads.size();
    _quads.resize(first + command.quadCount);
    for (size_t i = 0; i < command.quadCount; ++i)
        transformQuad(command.quads[i], command.modelView, _quads[first + i]);
    if (!queue.empty() && queue.back().sameMaterial(command) &&
        queue.back().firstQuad + queue.back().quadCount == first) {
        queue.back().quadCount += command.quadCount;
        return;
    }
    Item item(Item::Kind::Quads);
    item.texture = command.texture;
    item.programState = command.programState;
    item.blendFunc = command.blendFunc;
    item.firstQuad = first;
    item.quadCount = command.quadCount;
    queue.push_back(std::move(item));
}

void Renderer::addCommand(CustomCommand* command)
{
    if (refusedWhileDrawing("addCommand"))
        return;
    if (!command || !command->func)
        return;
    Item item(Item::Kind::Custom);
    item.custom = command;
    currentQueue().push_back(std::move(item));
}

void Renderer::pushRenderTarget(const RenderTarget& target)
{
    if (refusedWhileDrawing("pushRenderTarget"))
        return;
    Item item(Item::Kind::Target);
    item.target = _targets.size();
    item.queue = _queues.size();
    _targets.push_back(target);
    _queues.emplace_back();
    currentQueue().push_back(std::move(item));
    _queueStack.push_back(_queues.size() - 1);
}

void Renderer::popRenderTarget()
{
    if (refusedWhileDrawing("popRenderTarget"))
        return;
    if (_queueStack.size() <= 1) {
        log("<Renderer> popRenderTarget without a render target");
        return;
    }
    _queueStack.pop_back();
}

void Renderer::endFrame()
{
    _inFrame = false;
    render();
}

bool Renderer::ensureGLObjects()
{
    if (_vertexBuffer && _indexBuffer)
        return true;
    std::vector<GLushort> indices(MAX_QUADS_PER_DRAW * 6);
    for (size_t q = 0; q < MAX_QUADS_PER_DRAW; ++q) {
        const auto v = GLushort(q * 4);
        const GLushort pattern[] = {v, GLushort(v + 1), GLushort(v + 2), GLushort(v + 3), GLushort(v + 2),
                                    GLushort(v + 1)};
        std::copy(std::begin(pattern), std::end(pattern), indices.begin() + ptrdiff_t(q * 6));
    }
    glGenBuffers(1, &_vertexBuffer);
    glGenBuffers(1, &_indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLushort)), indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GC_CHECK_GL_ERROR_DEBUG();
    return _vertexBuffer && _indexBuffer;
}

void Renderer::recreateGLObjects()
{
    _vertexBuffer = _indexBuffer = 0;
    ensureGLObjects();
}

void Renderer::render()
{
    if (_rendering)
        return;
    if (_queueStack.size() > 1) {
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
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_quads.size() * sizeof(V3F_C4B_T2F_Quad)), _quads.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    executeQueue(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GC_CHECK_GL_ERROR_DEBUG();
    _rendering = false;
    resetQueues();
}

void Renderer::executeQueue(size_t queueIndex)
{
    // The queues cannot change while drawing (refusedWhileDrawing), so references stay valid.
    for (size_t i = 0; i < _queues[queueIndex].size(); ++i) {
        const Item& item = _queues[queueIndex][i];
        switch (item.kind) {
        case Item::Kind::Quads: drawQuads(item); break;
        case Item::Kind::Custom:
            item.custom->func();
            glEnable(GL_BLEND);
            break;
        case Item::Kind::Target: drawTarget(item); break;
        }
    }
}

void Renderer::bindQuadBuffers(size_t firstQuad)
{
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    const size_t base = firstQuad * sizeof(V3F_C4B_T2F_Quad);
    const auto at = [base](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
    constexpr GLsizei stride = sizeof(V3F_C4B_T2F);
    glEnableVertexAttribArray(VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(VERTEX_ATTRIB_TEX_COORD);
    glVertexAttribPointer(VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(V3F_C4B_T2F, x)));
    glVertexAttribPointer(VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(V3F_C4B_T2F, r)));
    glVertexAttribPointer(VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(V3F_C4B_T2F, u)));
}

void Renderer::drawQuads(const Item& item)
{
    glBlendFunc(item.blendFunc.src, item.blendFunc.dst);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, item.texture ? item.texture->getName() : 0);
    // Quads are already in world space: the model-view part of the built-in matrices is identity.
    item.programState->apply(_projection, Mat4::identity());
    for (size_t done = 0; done < item.quadCount; done += MAX_QUADS_PER_DRAW) {
        const size_t count = std::min(MAX_QUADS_PER_DRAW, item.quadCount - done);
        bindQuadBuffers(item.firstQuad + done);
        glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_SHORT, nullptr);
        ++_drawCalls;
        _drawnQuads += count;
    }
}

void Renderer::drawTarget(const Item& item)
{
    const RenderTarget target = _targets[item.target];
    GLint previousFramebuffer = 0;
    GLint previousViewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_VIEWPORT, previousViewport);
    const Mat4 previousProjection = _projection;

    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    _projection = target.projection;
    if (target.clearFlags) {
        glClearColor(target.clearColor.r, target.clearColor.g, target.clearColor.b, target.clearColor.a);
        glClearDepthf(target.clearDepth);
        glClearStencil(target.clearStencil);
        glClear(target.clearFlags);
    }
    executeQueue(item.queue);

    _projection = previousProjection;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    glViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);
}

} // namespace engine

/*
 * Keeps positions, texture coordinates, colours and indices in four GL buffers and draws them with
 * one indexed call. The submit methods fill the buffers and record counts, so init must have
 * generated the buffers first. draw only stores the transform and flags and queues a command;
 * onDraw does the GL work later, when the renderer runs the command's callback. The command is a
 * member and its callback captures this, so the node has to outlive the queued command.
 */
#include "FrameWork/FW_Effect/src/seCustomVB.h"

#include "engine/renderer/GLError.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"

namespace se {

namespace {

// The name the GL error lines give for this drawing node.
constexpr const char* kSourceName = "FrameWork/FW_Effect/src/seCustomVB";

// Replaces the buffer's contents and returns the item count. An empty list uploads nothing and
// leaves the old data in GL, but the returned 0 still resets the caller's count; for indices that
// makes onDraw draw nothing.
template <typename T>
int uploadArray(GLuint buffer, GLenum target, const std::vector<T>& items, GLenum usage)
{
    if (!items.empty()) {
        glBindBuffer(target, buffer);
        glBufferData(target, GLsizeiptr(items.size() * sizeof(T)), items.data(), usage);
        glBindBuffer(target, 0);
    }
    return int(items.size());
}

// The null pointer means offset 0 in the buffer bound at this moment. GL remembers that buffer for
// the attribute, so unbinding afterwards does not undo the setting. The stride is one packed item,
// such as 2 * 4 = 8 bytes for a position.
void pointAttribute(GLuint buffer, GLuint attribute, GLint floats)
{
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glVertexAttribPointer(attribute, floats, GL_FLOAT, GL_FALSE, GLsizei(floats * sizeof(float)), nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void enableAttribute(GLuint attribute, bool on)
{
    if (on)
        glEnableVertexAttribArray(attribute);
    else
        glDisableVertexAttribArray(attribute);
}

} // namespace

CCustomVB* CCustomVB::create()
{
    auto* node = new CCustomVB();
    return engine::autoreleaseIfInitialized(node, node->init());
}

CCustomVB::~CCustomVB()
{
    for (GLuint* buffer : {&m_posBuffer, &m_texCoordBuffer, &m_indexBuffer, &m_colorBuffer})
        if (*buffer)
            glDeleteBuffers(1, buffer);
}

bool CCustomVB::init()
{
    genBuffers();
    // These factors expect colours already multiplied by their alpha.
    m_blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    engine::GLProgramState* state =
        engine::GLProgramState::getOrCreateWithGLProgramName(engine::GLProgram::SHADER_POSITION_TEXTURE_UV_FIX);
    if (!state)
        return false;
    setGLProgramState(state);
    enableAttribArray_position(true);
    enableAttribArray_texCoord(true);
    enableAttribArray_color(true);
    setPointer_position();
    setPointer_texCoord();
    setPointer_color();
    // Set once: a callback capturing only this never allocates per frame.
    m_command.func = [this] { onDraw(m_drawTransform, m_drawFlags); };
    return true;
}

void CCustomVB::genBuffers()
{
    // Only missing buffers are generated, so a repeated init keeps the existing names and their
    // data.
    for (GLuint* buffer : {&m_posBuffer, &m_texCoordBuffer, &m_indexBuffer, &m_colorBuffer})
        if (*buffer == 0)
            glGenBuffers(1, buffer);
}

void CCustomVB::submitPos(const std::vector<Cv2>& positions, GLenum usage)
{
    // Counts are in floats, not vertices: 10 positions record 20.
    m_posFloatCount = 2 * uploadArray(m_posBuffer, GL_ARRAY_BUFFER, positions, usage);
}

void CCustomVB::submitTexCoord(const std::vector<Cv2>& texCoords, GLenum usage)
{
    m_texCoordFloatCount = 2 * uploadArray(m_texCoordBuffer, GL_ARRAY_BUFFER, texCoords, usage);
}

void CCustomVB::submitColor(const std::vector<Cv4>& colors, GLenum usage)
{
    m_colorFloatCount = 4 * uploadArray(m_colorBuffer, GL_ARRAY_BUFFER, colors, usage);
}

// Three indices per triangle, so 4 triangles record 12, the count glDrawElements takes. The line
// overload fills the same buffer and count, so the draw mode has to match whichever list was
// submitted last.
void CCustomVB::submitIndex(const std::vector<CIDTriangle>& triangles, GLenum usage)
{
    m_indexCount = 3 * uploadArray(m_indexBuffer, GL_ELEMENT_ARRAY_BUFFER, triangles, usage);
}

void CCustomVB::submitIndex(const std::vector<CIDLine>& lines, GLenum usage)
{
    m_indexCount = 2 * uploadArray(m_indexBuffer, GL_ELEMENT_ARRAY_BUFFER, lines, usage);
}

void CCustomVB::setPointer_position() { pointAttribute(m_posBuffer, engine::VERTEX_ATTRIB_POSITION, 2); }

void CCustomVB::setPointer_texCoord() { pointAttribute(m_texCoordBuffer, engine::VERTEX_ATTRIB_TEX_COORD, 2); }

void CCustomVB::setPointer_color() { pointAttribute(m_colorBuffer, engine::VERTEX_ATTRIB_COLOR, 4); }

void CCustomVB::enableAttribArray_position(bool on) { enableAttribute(engine::VERTEX_ATTRIB_POSITION, on); }

void CCustomVB::enableAttribArray_texCoord(bool on) { enableAttribute(engine::VERTEX_ATTRIB_TEX_COORD, on); }

void CCustomVB::enableAttribArray_color(bool on) { enableAttribute(engine::VERTEX_ATTRIB_COLOR, on); }

void CCustomVB::draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags)
{
    m_drawTransform = transform;
    m_drawFlags = flags;
    renderer->addCommand(&m_command);
}

void CCustomVB::onDraw(const engine::Mat4& transform, uint32_t)
{
    if (m_indexCount == 0)
        return;
    glBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    getGLProgramState()->apply(transform);
    // GL state is shared with whatever was drawn before, so the attributes and pointers set in
    // init are set again for each draw.
    enableAttribArray_position(true);
    enableAttribArray_color(true);
    enableAttribArray_texCoord(true);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_textureID);
    setPointer_position();
    setPointer_texCoord();
    setPointer_color();
    if (m_drawMode == GL_LINES)
        glLineWidth(1.0f);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    glDrawElements(m_drawMode, m_indexCount, GL_UNSIGNED_SHORT, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    engine::logGLErrors(kSourceName, "onDraw", __LINE__);
}

} // namespace se

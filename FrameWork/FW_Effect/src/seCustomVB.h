#pragma once
// A node that draws vertex lists kept in GL buffers (positions, texture coordinates, colours and
// 16-bit indices) with one custom render command, in world coordinates through the UV-fixing
// program: the break effect's pieces and cracks.

#include "FrameWork/FW_Effect/BreakGeometry.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/RenderTypes.h"
#include "engine/scene/Node.h"

#include <GLES2/gl2.h>

#include <vector>

namespace se {

class CCustomVB : public engine::Node {
public:
    // Null when init fails.
    static CCustomVB* create();
    ~CCustomVB() override;

    bool init() override;
    void genBuffers();

    void submitPos(const std::vector<Cv2>& positions, GLenum usage);
    void submitTexCoord(const std::vector<Cv2>& texCoords, GLenum usage);
    void submitColor(const std::vector<Cv4>& colors, GLenum usage);
    void submitIndex(const std::vector<CIDTriangle>& triangles, GLenum usage);
    void submitIndex(const std::vector<CIDLine>& lines, GLenum usage);

    void setPointer_position();
    void setPointer_texCoord();
    void setPointer_color();
    void enableAttribArray_position(bool on);
    void enableAttribArray_texCoord(bool on);
    void enableAttribArray_color(bool on);

    void setDrawMode(GLenum mode) { m_drawMode = mode; }
    GLenum getDrawMode() const { return m_drawMode; }
    void setTextureID(GLuint name) { m_textureID = name; }
    GLuint getTextureID() const { return m_textureID; }

    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;
    void onDraw(const engine::Mat4& transform, uint32_t flags);

    GLuint getPositionBuffer() const { return m_posBuffer; }
    GLuint getTexCoordBuffer() const { return m_texCoordBuffer; }
    GLuint getIndexBuffer() const { return m_indexBuffer; }
    GLuint getColorBuffer() const { return m_colorBuffer; }
    int getIndexCount() const { return m_indexCount; }
    int getPosFloatCount() const { return m_posFloatCount; }
    int getTexCoordFloatCount() const { return m_texCoordFloatCount; }
    int getColorFloatCount() const { return m_colorFloatCount; }
    const engine::BlendFunc& getBlendFunc() const { return m_blendFunc; }

private:
    CCustomVB() = default;

    GLuint m_posBuffer = 0;
    GLuint m_texCoordBuffer = 0;
    GLuint m_indexBuffer = 0;
    GLuint m_colorBuffer = 0;
    int m_indexCount = 0;
    int m_posFloatCount = 0;
    int m_texCoordFloatCount = 0;
    int m_colorFloatCount = 0;
    engine::BlendFunc m_blendFunc;
    engine::CustomCommand m_command;
    // What the last draw was given, for the command's callback.
    engine::Mat4 m_drawTransform;
    uint32_t m_drawFlags = 0;
    GLuint m_textureID = 0;
    GLenum m_drawMode = GL_TRIANGLES;
};

} // namespace se

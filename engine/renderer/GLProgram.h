#pragma once
// A linked OpenGL ES 2.0 shader program with its uniform table and the built-in uniforms the
// renderer sets before drawing.
//
// Shader contract: attributes a_position (0), a_color (1), a_texCoord (2); built-in uniforms
// u_projection (projection), u_mvpMatrix (projection x model-view) and u_texture0 (sampler of
// texture unit 0); the standard vertex shaders pass v_color and v_texCoord to the fragment stage.
// The renderer's batch vertices also carry a_texSlot (3), a_addColor (4) and a_hsl (5).
// Fragment sources without a #version line get a default float precision.

#include "engine/base/Mat4.h"
#include "engine/base/Ref.h"

#include <GLES2/gl2.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class GLProgram : public Ref {
public:
    // Names of the built-in programs in the program cache.
    static constexpr const char* SHADER_POSITION_TEXTURE_COLOR = "PositionTextureColor";
    static constexpr const char* SHADER_POSITION_TEXTURE_COLOR_NO_MV = "PositionTextureColorNoModelView";
    static constexpr const char* SHADER_POSITION_COLOR = "PositionColor";
    static constexpr const char* SHADER_POSITION_TEXTURE_GREY = "PositionTextureGrey";
    static constexpr const char* SHADER_DISTANCE_FIELD_GLOW = "DistanceFieldGlow";
    static constexpr const char* SHADER_POSITION_TEXTURE_UV_FIX = "ShaderPositionTextureUVFix";
    // The sprite program's tinted form (additive colour and hue/saturation/lightness per vertex)
    // and its alpha-tested form for stencil masks; both read the renderer's batch vertices.
    static constexpr const char* SHADER_POSITION_TEXTURE_COLOR_TINTED = "PositionTextureColorTinted";
    static constexpr const char* SHADER_POSITION_TEXTURE_COLOR_ALPHA_TEST = "PositionTextureColorAlphaTest";

    static constexpr const char* ATTRIBUTE_NAME_POSITION = "a_position";
    static constexpr const char* ATTRIBUTE_NAME_COLOR = "a_color";
    static constexpr const char* ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
    static constexpr const char* ATTRIBUTE_NAME_TEX_SLOT = "a_texSlot";
    static constexpr const char* ATTRIBUTE_NAME_ADD_COLOR = "a_addColor";
    static constexpr const char* ATTRIBUTE_NAME_HSL = "a_hsl";
    static constexpr const char* UNIFORM_NAME_P_MATRIX = "u_projection";
    static constexpr const char* UNIFORM_NAME_MVP_MATRIX = "u_mvpMatrix";
    static constexpr const char* UNIFORM_NAME_SAMPLER0 = "u_texture0";

    // How the renderer may batch what draws with the program. Single: one texture per draw
    // call. Sprite: the built-in sprite program, several textures per draw call (samplers
    // u_texture0..u_textureN-1 chosen by the vertex's slot), and its plain quads may join a tinted
    // batch. TintedSprite: the same for the tinted layout.
    enum class BatchRole { Single, Sprite, TintedSprite };

    struct Uniform {
        GLint location = -1;
        GLenum type = 0;
        GLint size = 0;
    };

    // Compiled, standard attributes bound, linked and uniforms read: autoreleased, or null with the
    // info log logged. GL errors raised while binding or linking are logged and do not stop it.
    static GLProgram* createWithByteArrays(const char* vertexSource, const char* fragmentSource);
    // The same with the fragment source read as text through FileUtils; null with a log line when
    // the file cannot be read.
    static GLProgram* createWithFragmentFile(const char* vertexSource, const std::string& fragmentFile);
    GLProgram() = default;
    ~GLProgram() override;

    // Compiles both stages and binds the standard attribute names; link() finishes the program.
    bool initWithByteArrays(const char* vertexSource, const char* fragmentSource);
    void bindAttribLocation(const std::string& name, GLuint index);
    bool link();
    // Reads the active uniforms and points u_texture0 at unit 0.
    void updateUniforms();
    // Deletes the GL objects and builds them again from the remembered sources and attribute
    // bindings (after the GL context was lost and recreated).
    bool reload();

    void use() const;
    // Projection and model-view-projection for the renderer's current projection.
    void setUniformsForBuiltins() const;
    void setUniformsForBuiltins(const Mat4& modelView) const;
    void setUniformsForBuiltins(const Mat4& projection, const Mat4& modelView) const;

    GLuint getProgram() const { return _program; }
    void setBatchRole(BatchRole role, int textureSlots);
    BatchRole getBatchRole() const { return _batchRole; }
    int getTextureSlots() const { return _textureSlots; }
    // Changes whenever the program is linked again, so cached uniform locations can be refreshed.
    unsigned getGeneration() const { return _generation; }
    GLint getUniformLocation(const std::string& name) const;
    const Uniform* getUniform(const std::string& name) const;
    GLint getAttribLocation(const std::string& name) const;

    void setUniformLocationWith1i(GLint location, GLint value) const;
    void setUniformLocationWith1f(GLint location, GLfloat value) const;
    void setUniformLocationWith2f(GLint location, GLfloat x, GLfloat y) const;
    void setUniformLocationWith3f(GLint location, GLfloat x, GLfloat y, GLfloat z) const;
    void setUniformLocationWith4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) const;
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrix) const;

private:
    GLuint compile(GLenum stage, const std::string& source) const;
    void bindSlotSamplers();
    void deleteObjects();

    GLuint _program = 0;
    GLuint _vertexShader = 0;
    GLuint _fragmentShader = 0;
    std::string _vertexSource;
    std::string _fragmentSource;
    std::vector<std::pair<std::string, GLuint>> _attributeBindings;
    std::unordered_map<std::string, Uniform> _uniforms;
    GLint _projectionLocation = -1;
    GLint _mvpLocation = -1;
    unsigned _generation = 0;
    BatchRole _batchRole = BatchRole::Single;
    int _textureSlots = 1;
};

} // namespace engine

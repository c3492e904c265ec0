/*
 * Compiles a vertex and a fragment source, links them and sets uniforms on the result. The steps
 * have a fixed order: initWithByteArrays() compiles and binds attribute names, link() makes the
 * program usable, and updateUniforms() fills the table that later uniform lookups read without
 * asking GL. Sources and attribute bindings outlive the GL objects, which lets reload() repeat the
 * same steps in a new context. The uniform setters write to whichever program is current, so use()
 * has to come first.
 */
#include "engine/renderer/GLProgram.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLError.h"
#include "engine/renderer/RenderTypes.h"
#include "engine/renderer/Renderer.h"
#include "engine/resources/FileUtils.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace engine {

namespace {

// Goes in front of fragment sources that have no #version; that directive must precede all other
// code, so nothing may be put before it. The prefix is three lines long, which shifts positions in
// the info log by three.
constexpr const char* kDefaultFloatPrecision = "#ifdef GL_ES\nprecision mediump float;\n#endif\n";

std::string infoLog(GLuint object, bool isProgram)
{
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The length counts the terminating null, so 1 means an empty log.
    if (length <= 1)
        return {};
    std::string text(size_t(length), '\0');
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    // Drops the terminator GL wrote into the buffer: a log of "bad" has length 4 and comes back as
    // 3 characters.
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return text;
}

} // namespace

GLProgram* GLProgram::createWithByteArrays(const char* vertexSource, const char* fragmentSource)
{
    auto* program = new GLProgram();
    const bool compiled = program->initWithByteArrays(vertexSource, fragmentSource);
    logGLErrors(__FILE__, __func__, __LINE__);
    const bool linked = compiled && program->link();
    logGLErrors(__FILE__, __func__, __LINE__);
    if (!linked) {
        // Deleted directly, because the object is not in the autorelease pool yet and nothing else
        // holds it.
        delete program;
        return nullptr;
    }
    // Has to follow link(): uniform locations do not exist before it.
    program->updateUniforms();
    program->autorelease();
    return program;
}

GLProgram* GLProgram::createWithFragmentFile(const char* vertexSource, const std::string& fragmentFile)
{
    const FileUtils& files = FileUtils::getInstance();
    const std::string path = files.fullPathForFilename(fragmentFile);
    const std::optional<Data> source = path.empty() ? std::nullopt : files.readFile(path);
    if (!source) {
        log("<GLProgram> cannot read the shader file %s", fragmentFile.c_str());
        return nullptr;
    }
    // GL reads the source up to a terminating null, which the string adds after the file's bytes.
    const std::string text(source->begin(), source->end());
    return createWithByteArrays(vertexSource, text.c_str());
}

GLProgram::~GLProgram() { deleteObjects(); }

// Zeroes the handles, so a repeated call deletes nothing twice. Sources, attribute bindings, batch
// role and generation stay, because reload() builds on them.
void GLProgram::deleteObjects()
{
    if (_vertexShader)
        glDeleteShader(_vertexShader);
    if (_fragmentShader)
        glDeleteShader(_fragmentShader);
    if (_program)
        glDeleteProgram(_program);
    _vertexShader = _fragmentShader = _program = 0;
    _uniforms.clear();
    _projectionLocation = _mvpLocation = -1;
}

GLuint GLProgram::compile(GLenum stage, const std::string& source) const
{
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    // Starts as false so that a query that fails counts as a failed compile.
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        log("<GLProgram> cannot compile the %s shader: %s", stage == GL_VERTEX_SHADER ? "vertex" : "fragment",
            infoLog(shader, false).c_str());
        // Only after the log was read, since the info log goes away with the shader.
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool GLProgram::initWithByteArrays(const char* vertexSource, const char* fragmentSource)
{
    // Checked before deleteObjects(), so a null source leaves an existing program untouched.
    if (!vertexSource || !fragmentSource) {
        log("<GLProgram> missing shader source");
        return false;
    }
    deleteObjects();
    _vertexSource = vertexSource;
    // Stored without the precision prefix; reload() passes it through here again, and the prefix
    // is then added once, not twice.
    _fragmentSource = fragmentSource;
    const bool versioned = _fragmentSource.find("#version") != std::string::npos;
    _vertexShader = compile(GL_VERTEX_SHADER, _vertexSource);
    _fragmentShader = compile(GL_FRAGMENT_SHADER, versioned ? _fragmentSource : kDefaultFloatPrecision + _fragmentSource);
    // Tested after both stages have compiled, so one run logs the errors of both.
    if (!_vertexShader || !_fragmentShader) {
        deleteObjects();
        return false;
    }
    _program = glCreateProgram();
    glAttachShader(_program, _vertexShader);
    glAttachShader(_program, _fragmentShader);
    _attributeBindings.clear();
    bindAttribLocation(ATTRIBUTE_NAME_POSITION, VERTEX_ATTRIB_POSITION);
    bindAttribLocation(ATTRIBUTE_NAME_COLOR, VERTEX_ATTRIB_COLOR);
    bindAttribLocation(ATTRIBUTE_NAME_TEX_COORD, VERTEX_ATTRIB_TEX_COORD);
    bindAttribLocation(ATTRIBUTE_NAME_TEX_SLOT, VERTEX_ATTRIB_TEX_SLOT);
    bindAttribLocation(ATTRIBUTE_NAME_ADD_COLOR, VERTEX_ATTRIB_ADD_COLOR);
    bindAttribLocation(ATTRIBUTE_NAME_HSL, VERTEX_ATTRIB_HSL);
    return true;
}

// Takes effect at the next link(), so a custom binding belongs between initWithByteArrays() and
// link(). Without a program object it does nothing. GL accepts names the shader does not declare.
void GLProgram::bindAttribLocation(const std::string& name, GLuint index)
{
    if (!_program)
        return;
    glBindAttribLocation(_program, index, name.c_str());
    // Keeps one entry per name, the latest, so reload() repeats the binding that counts.
    std::erase_if(_attributeBindings, [&](const auto& binding) { return binding.first == name; });
    _attributeBindings.emplace_back(name, index);
}

// Uses up the shaders whether or not linking succeeds; linking again needs a new
// initWithByteArrays().
bool GLProgram::link()
{
    if (!_program)
        return false;
    glLinkProgram(_program);
    // The shaders are part of the program now; keeping them only costs memory.
    glDetachShader(_program, _vertexShader);
    glDetachShader(_program, _fragmentShader);
    glDeleteShader(_vertexShader);
    glDeleteShader(_fragmentShader);
    _vertexShader = _fragmentShader = 0;
    GLint ok = GL_FALSE;
    glGetProgramiv(_program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        log("<GLProgram> cannot link: %s", infoLog(_program, true).c_str());
        deleteObjects();
        return false;
    }
    // The first link gives 1, so 0 stands for "never linked". GLProgramState relies on that when
    // it resets its own copy to 0 to force a new lookup.
    ++_generation;
    GC_CHECK_GL_ERROR_DEBUG();
    return true;
}

void GLProgram::updateUniforms()
{
    _uniforms.clear();
    if (!_program)
        return;
    GLint count = 0, maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    // The reported maximum includes the terminator. At least one byte is kept for a program
    // without uniforms.
    std::vector<char> name(size_t(std::max(maxLength, 1)));
    for (GLint i = 0; i < count; ++i) {
        Uniform uniform;
        GLsizei length = 0;
        glGetActiveUniform(_program, GLuint(i), GLsizei(name.size()), &length, &uniform.size, &uniform.type,
                           name.data());
        std::string text(name.data(), size_t(length));
        // Arrays are reported as "name[0]"; callers use the plain name.
        if (const auto bracket = text.find('['); bracket != std::string::npos)
            text.resize(bracket);
        uniform.location = glGetUniformLocation(_program, text.c_str());
        _uniforms[text] = uniform;
    }
    // Remembered so that setting the matrices for each draw needs no lookup by name.
    _projectionLocation = getUniformLocation(UNIFORM_NAME_P_MATRIX);
    _mvpLocation = getUniformLocation(UNIFORM_NAME_MVP_MATRIX);
    bindSlotSamplers();
}

void GLProgram::bindSlotSamplers()
{
    // u_texture0 samples unit 0, and a multi-texture program's u_textureN unit N.
    for (int slot = 0; slot < _textureSlots; ++slot) {
        const GLint sampler = getUniformLocation("u_texture" + std::to_string(slot));
        if (sampler < 0)
            continue;
        // glUniform1i writes to the current program, so this one is made current, and it stays so
        // afterwards.
        use();
        glUniform1i(sampler, slot);
    }
}

// Call after updateUniforms(), because the samplers are found through its table. With 4 slots,
// u_texture0 to u_texture3 get units 0 to 3; a count below 1 becomes 1. The count is kept, so
// reload() sets the samplers again.
void GLProgram::setBatchRole(BatchRole role, int textureSlots)
{
    _batchRole = role;
    _textureSlots = std::max(1, textureSlots);
    bindSlotSamplers();
}

bool GLProgram::reload()
{
    // Copied because initWithByteArrays() clears the list and refills it with the standard names
    // only.
    const auto bindings = _attributeBindings;
    const std::string vertex = _vertexSource, fragment = _fragmentSource;
    // Zeroed first, or deleteObjects() would delete these numbers in the new context, where they
    // may belong to other objects.
    _program = _vertexShader = _fragmentShader = 0;  // the old names died with the old context
    if (!initWithByteArrays(vertex.c_str(), fragment.c_str()))
        return false;
    for (const auto& [name, index] : bindings)
        bindAttribLocation(name, index);
    if (!link())
        return false;
    updateUniforms();
    return true;
}

void GLProgram::use() const { glUseProgram(_program); }

void GLProgram::setUniformsForBuiltins() const { setUniformsForBuiltins(Mat4::identity()); }

void GLProgram::setUniformsForBuiltins(const Mat4& modelView) const
{
    setUniformsForBuiltins(Director::getInstance()->getRenderer()->getProjection(), modelView);
}

// The other two overloads end here. The program must be current. A matrix the shader does not use
// is skipped, and the product is then not computed either.
void GLProgram::setUniformsForBuiltins(const Mat4& projection, const Mat4& modelView) const
{
    if (_projectionLocation >= 0)
        glUniformMatrix4fv(_projectionLocation, 1, GL_FALSE, projection.m);
    if (_mvpLocation >= 0) {
        const Mat4 mvp = projection * modelView;
        glUniformMatrix4fv(_mvpLocation, 1, GL_FALSE, mvp.m);
    }
}

GLint GLProgram::getUniformLocation(const std::string& name) const
{
    const Uniform* uniform = getUniform(name);
    return uniform ? uniform->location : -1;
}

// The pointer goes into the table and is valid until updateUniforms() or deleteObjects() clears
// it.
const GLProgram::Uniform* GLProgram::getUniform(const std::string& name) const
{
    const auto it = _uniforms.find(name);
    return it == _uniforms.end() ? nullptr : &it->second;
}

GLint GLProgram::getAttribLocation(const std::string& name) const
{
    return _program ? glGetAttribLocation(_program, name.c_str()) : -1;
}

// Like the setters below, ignores a negative location, so the result of getUniformLocation() can
// be passed on unchecked.
void GLProgram::setUniformLocationWith1i(GLint location, GLint value) const
{
    if (location >= 0)
        glUniform1i(location, value);
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat value) const
{
    if (location >= 0)
        glUniform1f(location, value);
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat x, GLfloat y) const
{
    if (location >= 0)
        glUniform2f(location, x, y);
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat x, GLfloat y, GLfloat z) const
{
    if (location >= 0)
        glUniform3f(location, x, y, z);
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) const
{
    if (location >= 0)
        glUniform4f(location, x, y, z, w);
}

// Reads 16 floats in column-major order.
void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrix) const
{
    if (location >= 0)
        glUniformMatrix4fv(location, 1, GL_FALSE, matrix);
}

} // namespace engine

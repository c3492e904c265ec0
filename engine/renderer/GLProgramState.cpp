/*
 * Pairs a program with uniform values recorded by name and sends them to GL when something is
 * drawn. The setters only store; apply() makes the program current, sets the built-in matrices,
 * looks up locations if they are out of date and then uploads each value. The program's generation
 * number tells when locations must be looked up again, after a relink or a change of program.
 * Comparing two states shows whether they would draw the same.
 */
#include "engine/renderer/GLProgramState.h"

#include "engine/base/Log.h"
#include "engine/renderer/GLProgramCache.h"

#include <algorithm>
#include <cstring>

namespace engine {

// The location is left out, as it follows from program and name. Floats are compared as bytes, so
// 0.0 and -0.0 differ.
bool GLProgramState::Value::operator==(const Value& other) const
{
    return name == other.name && type == other.type && integer == other.integer &&
           textureName == other.textureName && std::memcmp(floats, other.floats, sizeof(floats)) == 0;
}

GLProgramState* GLProgramState::create(GLProgram* program)
{
    if (!program)
        return nullptr;
    auto* state = new GLProgramState();
    state->setGLProgram(program);
    state->autorelease();
    return state;
}

// Each call returns a new state; only the program behind it is shared through the cache.
GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& name)
{
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(name);
    if (!program) {
        log("<GLProgramState> no program named %s", name.c_str());
        return nullptr;
    }
    return create(program);
}

GLProgramState* GLProgramState::clone() const
{
    GLProgramState* copy = create(_program);
    if (copy) {
        copy->_values = _values;
        // Carried over so that a texture added to the copy does not get a unit that a copied value
        // already uses.
        copy->_nextTextureUnit = _nextTextureUnit;
    }
    return copy;
}

GLProgramState::~GLProgramState()
{
    if (_program)
        _program->release();
}

void GLProgramState::setGLProgram(GLProgram* program)
{
    if (program == _program)
        return;
    // The new program is retained before the old one is released, and the state holds that
    // reference until it is replaced or destroyed.
    if (program)
        program->retain();
    if (_program)
        _program->release();
    _program = program;
    // Needed because two programs can have the same generation, for example 1 when both were
    // linked once; the comparison alone would then keep the old program's locations.
    _locationsGeneration = 0;
}

// Finds the value or appends it. The reference is good only until the next value is appended,
// which may move the list.
GLProgramState::Value& GLProgramState::valueFor(const std::string& name, ValueType type)
{
    auto it = std::find_if(_values.begin(), _values.end(), [&](const Value& v) { return v.name == name; });
    if (it == _values.end()) {
        _values.push_back(Value{name, type});
        _locationsGeneration = 0;
        return _values.back();
    }
    // The location stays valid, since it depends on the name and not on the type.
    it->type = type;
    return *it;
}

void GLProgramState::setFloats(const std::string& name, ValueType type, const float* values, int count)
{
    Value& value = valueFor(name, type);
    // Clears leftovers of a longer earlier value: a Vec2 set over a Vec4 would otherwise keep the
    // old last two floats and compare as different.
    std::memset(value.floats, 0, sizeof(value.floats));
    std::memcpy(value.floats, values, sizeof(float) * size_t(count));
}

void GLProgramState::setUniformInt(const std::string& name, int value) { valueFor(name, ValueType::Int).integer = value; }

void GLProgramState::setUniformFloat(const std::string& name, float value)
{
    setFloats(name, ValueType::Float, &value, 1);
}

void GLProgramState::setUniformVec2(const std::string& name, Vec2 value)
{
    const float f[] = {value.x, value.y};
    setFloats(name, ValueType::Vec2, f, 2);
}

void GLProgramState::setUniformVec3(const std::string& name, Vec3 value)
{
    const float f[] = {value.x, value.y, value.z};
    setFloats(name, ValueType::Vec3, f, 3);
}

void GLProgramState::setUniformVec4(const std::string& name, Vec4 value)
{
    const float f[] = {value.x, value.y, value.z, value.w};
    setFloats(name, ValueType::Vec4, f, 4);
}

void GLProgramState::setUniformMat4(const std::string& name, const Mat4& value)
{
    setFloats(name, ValueType::Mat4, value.m, 16);
}

void GLProgramState::setUniformTexture(const std::string& name, Texture2D* texture)
{
    setUniformTexture(name, texture ? texture->getName() : 0);
    // Set after the call above, because that overload resets the field.
    valueFor(name, ValueType::Texture).texture = texture;
}

void GLProgramState::setUniformTexture(const std::string& name, GLuint textureName)
{
    // Asked before valueFor(), which would add or retype the entry and make it look known.
    const bool known = std::any_of(_values.begin(), _values.end(), [&](const Value& v) {
        return v.name == name && v.type == ValueType::Texture;
    });
    Value& value = valueFor(name, ValueType::Texture);
    // A name gets its unit once: with the counter at 1 it takes 1, and setting it again keeps 1. A
    // value that had another type gets a new unit, as its integer was not one.
    if (!known)
        value.integer = _nextTextureUnit++;
    value.textureName = textureName;
    value.texture.reset();
}

void GLProgramState::refreshLocations()
{
    if (!_program || _locationsGeneration == _program->getGeneration())
        return;
    for (Value& value : _values) {
        value.location = _program->getUniformLocation(value.name);
        // Logged once per lookup, not at every draw, because the generation is stored afterwards.
        if (value.location < 0)
            log("<GLProgramState> the program has no uniform %s", value.name.c_str());
    }
    _locationsGeneration = _program->getGeneration();
}

void GLProgramState::apply(const Mat4& modelView)
{
    if (!_program)
        return;
    _program->use();
    // The built-ins go first, so a stored value with the same uniform name overrides them.
    _program->setUniformsForBuiltins(modelView);
    applyUniforms();
}

void GLProgramState::apply(const Mat4& projection, const Mat4& modelView)
{
    if (!_program)
        return;
    _program->use();
    _program->setUniformsForBuiltins(projection, modelView);
    applyUniforms();
}

void GLProgramState::applyUniforms()
{
    refreshLocations();
    for (const Value& value : _values)
        if (value.location >= 0)
            applyValue(value);
}

// The program must be current and the location valid; applyUniforms() sees to the latter.
void GLProgramState::applyValue(const Value& value) const
{
    const GLint at = value.location;
    const float* f = value.floats;
    switch (value.type) {
    case ValueType::Int: glUniform1i(at, value.integer); break;
    case ValueType::Float: glUniform1f(at, f[0]); break;
    case ValueType::Vec2: glUniform2f(at, f[0], f[1]); break;
    case ValueType::Vec3: glUniform3f(at, f[0], f[1], f[2]); break;
    case ValueType::Vec4: glUniform4f(at, f[0], f[1], f[2], f[3]); break;
    case ValueType::Mat4: glUniformMatrix4fv(at, 1, GL_FALSE, f); break;
    case ValueType::Texture:
        glActiveTexture(GLenum(GL_TEXTURE0 + value.integer));
        glBindTexture(GL_TEXTURE_2D, value.textureName);
        // Back to unit 0, so that code binding a texture without choosing a unit does not replace
        // this one.
        glActiveTexture(GL_TEXTURE0);
        // A sampler takes the unit number, not the texture's name.
        glUniform1i(at, value.integer);
        break;
    }
}

// Values are compared in the order they were first set; the same values set in another order count
// as different.
bool GLProgramState::drawsLike(const GLProgramState& other) const
{
    return this == &other || (_program == other._program && _values == other._values);
}

} // namespace engine

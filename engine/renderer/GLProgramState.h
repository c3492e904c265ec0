#pragma once
// A node's use of a shader program: the program plus the uniform values set on it by name,
// applied (with the built-in matrices) just before the node's vertices are drawn.

#include "engine/base/Mat4.h"
#include "engine/base/Ref.h"
#include "engine/renderer/GLProgram.h"
#include "engine/resources/Texture2D.h"

#include <string>
#include <vector>

namespace engine {

class GLProgramState : public Ref {
public:
    // Autoreleased; null for a null program.
    static GLProgramState* create(GLProgram* program);
    // A new state (never shared) for the program of that name in the program cache, or null.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& name);
    ~GLProgramState() override;

    GLProgram* getGLProgram() const { return _program; }
    void setGLProgram(GLProgram* program);

    void setUniformInt(const std::string& name, int value);
    void setUniformFloat(const std::string& name, float value);
    void setUniformVec2(const std::string& name, Vec2 value);
    void setUniformVec3(const std::string& name, Vec3 value);
    void setUniformVec4(const std::string& name, Vec4 value);
    void setUniformMat4(const std::string& name, const Mat4& value);
    // Binds the texture to a unit of its own (units from 1 up; unit 0 is the node's texture).
    void setUniformTexture(const std::string& name, Texture2D* texture);
    void setUniformTexture(const std::string& name, GLuint textureName);
    size_t getUniformCount() const { return _values.size(); }

    // Uses the program, sets its built-in matrices for the current projection and modelView, then
    // the uniform values.
    void apply(const Mat4& modelView);
    void apply(const Mat4& projection, const Mat4& modelView);
    void applyUniforms();

    // Shared states (GLProgramCache::getSharedState) are never changed: nodes copy them first.
    bool isShared() const { return _shared; }
    void markShared() { _shared = true; }
    // A new unshared state with the same program and uniform values.
    GLProgramState* clone() const;

    // Same program and same uniform values: quads drawn with either state can share a draw call.
    bool drawsLike(const GLProgramState& other) const;

private:
    enum class ValueType { Int, Float, Vec2, Vec3, Vec4, Mat4, Texture };
    struct Value {
        std::string name;
        ValueType type = ValueType::Float;
        float floats[16] = {};
        int integer = 0;
        GLuint textureName = 0;
        RefPtr<Texture2D> texture{};
        GLint location = -1;
        bool operator==(const Value& other) const;
    };

    GLProgramState() = default;
    Value& valueFor(const std::string& name, ValueType type);
    void setFloats(const std::string& name, ValueType type, const float* values, int count);
    void refreshLocations();
    void applyValue(const Value& value) const;

    GLProgram* _program = nullptr;
    std::vector<Value> _values;
    unsigned _locationsGeneration = 0;
    int _nextTextureUnit = 1;
    bool _shared = false;
};

} // namespace engine

#pragma once
// The picture behind a light, drawn through the light's fragment shader: bright inside a circle
// of radius r around c, dark outside.

#include "engine/base/Mat4.h"
#include "engine/base/Ref.h"
#include "engine/renderer/GLProgram.h"
#include "engine/scene/Sprite.h"

#include <map>
#include <string>

// The light's program and the locations of its uniforms by name.
class CLightGLProgram : public engine::Ref {
public:
    // The uniforms the light shader reads.
    static constexpr const char* kUniformNames[] = {"texSize", "r", "c", "brightColor", "darkColor"};

    // Built from the fragment shader file with the position-texture-colour vertex shader;
    // autoreleased, or null (logged) when the file is missing or does not compile or link.
    static CLightGLProgram* createWithFragmentFile(const std::string& shaderFile);

    engine::GLProgram* getProgram() const { return program.get(); }
    // -1 when the shader does not use the uniform.
    GLint getLocation(const std::string& name) const;

private:
    engine::RefPtr<engine::GLProgram> program;
    std::map<std::string, GLint> locations;
};

class CLightMaskSprite : public engine::Sprite {
public:
    CLightMaskSprite() = default;
    ~CLightMaskSprite() override;

    // The texture, texSize (960, 640) and the program from the shader file; false when the
    // program cannot be built.
    bool init(engine::Texture2D* texture, const std::string& shaderFile);
    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;

    CLightGLProgram* getLightProgram() const { return program; }

    float r = 100.0f;
    engine::Vec2 c{0, 0};
    engine::Vec2 texSize{0, 0};
    engine::Vec4 brightColor{3.0f, 3.0f, 3.0f, 1.0f};
    engine::Vec4 darkColor{0.5f, 0.5f, 0.5f, 1.0f};

private:
    using engine::Sprite::init;
    CLightGLProgram* program = nullptr;
};

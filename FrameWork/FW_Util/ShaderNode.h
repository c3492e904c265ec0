#pragma once
// A sprite drawn through a fragment shader file of the game's, with uniforms the scripts set by
// name; the shader is loaded again whenever the renderer is recreated.

#include "engine/events/EventListener.h"
#include "engine/scene/Sprite.h"

#include <string>

class ShaderNode : public engine::Sprite {
public:
    // The picture from imageFile drawn with the fragment shader shaderFile; autoreleased, or null
    // when the picture cannot be loaded.
    static ShaderNode* shaderNodeWithVertex(const std::string& shaderFile, const std::string& imageFile);
    ShaderNode() = default;
    ~ShaderNode() override;

    bool initWithTexture(engine::Texture2D* texture, const engine::Rect& rect, bool rotated = false) override;
    using engine::Sprite::initWithTexture;

    void setUniformInt(const std::string& name, int value);
    void setUniformFloat(const std::string& name, float value);
    void setUniformVec2(const std::string& name, const engine::Vec2& value);
    void setUniformVec4(const std::string& name, const engine::Vec4& value);

    const std::string& getShaderFile() const { return shaderFile; }

private:
    // Builds the program from the shader file; a missing or broken shader is logged and leaves
    // the node's program as it was.
    void loadShader();

    std::string shaderFile;
    engine::EventListenerCustom* rendererListener = nullptr;
};

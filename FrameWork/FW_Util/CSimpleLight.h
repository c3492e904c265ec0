#pragma once
// A light over a background picture: the picture is drawn into a render texture and shown
// through the light mask, bright around the light's position and dark elsewhere.

#include "FrameWork/FW_Util/CLightMaskSprite.h"

#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"

#include <string>

class CSimpleLight : public engine::Sprite {
public:
    static constexpr int kTextureWidth = 960;
    static constexpr int kTextureHeight = 640;

    // The background picture from bgFile at (x, y), lit through the fragment shader shaderFile;
    // autoreleased, or null when a file is missing or the shader does not build.
    static CSimpleLight* create(const std::string& bgFile, const std::string& shaderFile, float x, float y);
    CSimpleLight() = default;
    ~CSimpleLight() override;

    bool init() override;
    bool initWithFiles(const std::string& bgFile, const std::string& shaderFile, float x, float y);

    void setRadius(float r);
    void setLightPos(float x, float y);
    void setTexSize(float w, float h);
    void setBrightRatio(float r, float g, float b, float a);
    void setDarkRatio(float r, float g, float b, float a);

    void visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) override;

    CLightMaskSprite* getLightMask() const { return lightMask; }
    engine::RenderTexture* getRenderTexture() const { return renderTexture; }
    engine::Sprite* getBgSprite() const { return bgSprite; }

private:
    CLightMaskSprite* lightMask = nullptr;
    engine::RenderTexture* renderTexture = nullptr;
    engine::Node* background = nullptr;
    engine::Sprite* bgSprite = nullptr;
};

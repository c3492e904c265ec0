/*
 * Builds a lit background from two layers: a picture sprite held under an inner node, and a light
 * mask that draws with the fragment shader. Creation loads the picture, then a render texture of
 * fixed size, then the mask, and stops at the first step that fails. On a visit the picture goes
 * into the render texture, the mask takes that texture over, and the mask is drawn after the
 * node's own children. The setters only store values on the mask.
 */
#include "FrameWork/FW_Util/CSimpleLight.h"

#include "engine/base/Log.h"
#include "engine/resources/TextureCache.h"

using namespace engine;

CSimpleLight* CSimpleLight::create(const std::string& bgFile, const std::string& shaderFile, float x, float y)
{
    auto* light = new CSimpleLight();
    return autoreleaseIfInitialized(light, light->initWithFiles(bgFile, shaderFile, x, y));
}

CSimpleLight::~CSimpleLight()
{
    // Both objects are held by a counted reference rather than as children, so they are given back
    // here. Either can still be null when initWithFiles stopped early.
    if (lightMask)
        lightMask->release();
    if (renderTexture)
        renderTexture->release();
}

bool CSimpleLight::init() { return Sprite::init(); }

bool CSimpleLight::initWithFiles(const std::string& bgFile, const std::string& shaderFile, float x, float y)
{
    if (!init())
        return false;
    background = Node::create();
    background->setPosition(0, 0);
    addChild(background);
    Texture2D* picture = TextureCache::getInstance().addImage(bgFile);
    if (!picture) {
        log("<CSimpleLight> cannot load the background %s", bgFile.c_str());
        return false;
    }
    bgSprite = Sprite::createWithTexture(picture);
    bgSprite->setAnchorPoint(Vec2(0, 0));
    bgSprite->setPosition(x, y);
    background->addChild(bgSprite, 1);

    renderTexture = RenderTexture::create(kTextureWidth, kTextureHeight, PixelFormat::RGBA8888);
    if (!renderTexture)
        return false;
    // RenderTexture::create hands back an autoreleased object, and without this retain the member
    // would dangle once the pool drains.
    renderTexture->retain();
    lightMask = new CLightMaskSprite();
    if (!lightMask->init(bgSprite->getTexture(), shaderFile)) {
        log("<CSimpleLight> cannot build the light from %s", shaderFile.c_str());
        return false;
    }
    lightMask->setAnchorPoint(Vec2(0, 0));
    lightMask->setPosition(0, 0);
    return true;
}

// This and the setters below dereference the mask unchecked, so they need a successful
// initWithFiles first.
void CSimpleLight::setRadius(float r) { lightMask->r = r; }

void CSimpleLight::setLightPos(float x, float y) { lightMask->c = Vec2(x, y); }

void CSimpleLight::setTexSize(float w, float h) { lightMask->texSize = Vec2(w, h); }

void CSimpleLight::setBrightRatio(float r, float g, float b, float a) { lightMask->brightColor = Vec4{r, g, b, a}; }

void CSimpleLight::setDarkRatio(float r, float g, float b, float a) { lightMask->darkColor = Vec4{r, g, b, a}; }

void CSimpleLight::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!isVisible() || !lightMask)
        return;
    // The picture goes into the texture, which the light mask shows through the light shader;
    // the picture itself is then hidden so it does not also show unlit.
    renderTexture->begin();
    background->visit();
    renderTexture->end();
    Texture2D* lit = renderTexture->getTexture();
    // The mask starts with the picture's own texture, so this runs on the first visit and again
    // only if the texture changes.
    if (lightMask->getTexture() != lit) {
        lightMask->setTexture(lit);
        lightMask->setTextureRect(Rect(Vec2::ZERO, lit->getContentSize()));
        lightMask->setFlippedY(true);
    }
    Sprite::visit(renderer, parentTransform, parentFlags);
    // The mask was never added as a child, so Sprite::visit does not reach it and it is visited by
    // hand.
    lightMask->visit(renderer, getModelViewTransform(), FLAGS_TRANSFORM_DIRTY);
    bgSprite->setVisible(false);
}

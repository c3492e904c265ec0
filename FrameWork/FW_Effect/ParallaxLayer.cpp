/*
 * Wraps one engine parallax node in a layer: sprites join the node with a ratio and an offset, and
 * are later found or changed by their tag. init creates the node, and create runs init before
 * handing the layer out. The other methods check for the node first, so before init they do
 * nothing or return null or a default vector.
 */
#include "FrameWork/FW_Effect/ParallaxLayer.h"

#include "engine/base/Log.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/ParallaxNode.h"
#include "engine/scene/Sprite.h"

ParallaxLayer* ParallaxLayer::create()
{
    auto* layer = new ParallaxLayer();
    // A layer that fails init has not been autoreleased yet, so it is deleted directly. On success
    // the pool takes over the creation reference.
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

ParallaxLayer::~ParallaxLayer() = default;

bool ParallaxLayer::init()
{
    if (!engine::Layer::init())
        return false;
    // A repeated init keeps the existing node and its sprites.
    if (!m_parallax) {
        m_parallax = engine::ParallaxNode::create();
        m_parallax->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        addChild(m_parallax);
    }
    return true;
}

engine::Sprite* ParallaxLayer::addSprite(const std::string& file, int z, engine::Vec2 ratio, engine::Vec2 offset,
                                         int tag)
{
    if (!m_parallax)
        return nullptr;
    // The texture is loaded before anything is created, so a failed load leaves the node
    // unchanged.
    engine::Texture2D* texture = engine::TextureCache::getInstance().addImage(file);
    if (!texture)
        return nullptr;
    engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
    sprite->setAnchorPoint(engine::Vec2(0, 0));
    sprite->setTag(tag);
    m_parallax->addChild(sprite, z, ratio, offset);
    return sprite;
}

void ParallaxLayer::clearAllSprite()
{
    if (m_parallax)
        m_parallax->removeAllChildren();
}

engine::Node* ParallaxLayer::getChild(int tag) const { return m_parallax ? m_parallax->getChildByTag(tag) : nullptr; }

engine::Vec2 ParallaxLayer::getChildRatio(int tag) const
{
    return m_parallax ? m_parallax->getChildRatio(tag) : engine::Vec2();
}

void ParallaxLayer::setChildRatio(int tag, engine::Vec2 ratio)
{
    if (m_parallax)
        m_parallax->setChildRatio(tag, ratio);
}

engine::Vec2 ParallaxLayer::getChildOffset(int tag) const
{
    return m_parallax ? m_parallax->getChildOffset(tag) : engine::Vec2();
}

void ParallaxLayer::setChildOffset(int tag, engine::Vec2 offset)
{
    if (m_parallax)
        m_parallax->setChildOffset(tag, offset);
}

void ParallaxLayer::MovePos(int x, int y)
{
    // Only a move with a positive coordinate is logged: (-5, 0) moves the node silently.
    if (x > 0 || y > 0)
        engine::log("MovePos:%d,%d", x, y);
    if (m_parallax)
        m_parallax->setPosition(float(x), float(y));
}

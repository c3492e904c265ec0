/*
 * Moves a sprite's state strictly forward, from whole to broken to falling; a repeated or
 * out-of-order call leaves the state as it is.
 */
#include "FrameWork/FW_GameScene/MapBreakSprite.h"

MapBreakSprite* MapBreakSprite::create(engine::Texture2D* texture)
{
    auto* sprite = new MapBreakSprite();
    return engine::autoreleaseIfInitialized(sprite, sprite->initWithTexture(texture));
}

void MapBreakSprite::doBreak(const engine::Vec2&)
{
    if (m_state == kWhole)
        m_state = kBroken;
}

void MapBreakSprite::doFalloff(float, float)
{
    if (m_state == kBroken)
        m_state = kFalling;
}

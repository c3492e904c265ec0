#pragma once
// A headless view for break-effect tests: sprites made the way the map makes them, a seeded random
// source, and the geometry of the broken mesh.

#include "FrameWork/FW_Effect/BreakSprite.h"
#include "support/GLTest.h"

#include <functional>
#include <vector>

class BreakFixture : public testsupport::GLTest {
protected:
    void SetUp() override;

    // Autoreleased, initialised from the texture, with the anchor and position given, in the scene.
    se::CCBreakSprite* addSprite(engine::Texture2D* texture, engine::Vec2 anchor, engine::Vec2 position);
    // A w x h texture whose four quarters are red, green, blue and white (top-left first).
    static engine::Texture2D* quartersTexture(int w, int h);
    // Distance from p to the nearest crack line of the sprite's wire mesh.
    static float distanceToCrack(const se::CCBreakSprite& sprite, engine::Vec2 p);
    // Calls f for every pixel of the last frame, with its centre in design units (the default view
    // shows one unit per pixel).
    void forEachPixel(const std::function<void(int x, int y, engine::Vec2 centre, engine::Color4B colour)>& f);
};

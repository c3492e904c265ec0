/*
 * Gives break-effect tests repeatable random pieces, ready-made sprites and textures, and ways to
 * relate frame pixels to the cracks of a broken mesh.
 */
#include "BreakFixture.h"

#include "FrameWork/FW_Effect/BreakMesh.h"
#include "engine/base/Ref.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>

void BreakFixture::SetUp()
{
    GLTest::SetUp();
    // The jitter and the delays draw from lrand48: the same pieces every run.
    srand48(2024);
}

se::CCBreakSprite* BreakFixture::addSprite(engine::Texture2D* texture, engine::Vec2 anchor, engine::Vec2 position)
{
    auto* sprite = new se::CCBreakSprite();
    EXPECT_TRUE(sprite->initWithTextrue(texture));
    sprite->autorelease();
    sprite->setAnchorPoint(anchor);
    sprite->setPosition(position);
    scene()->addChild(sprite);
    return sprite;
}

engine::Texture2D* BreakFixture::quartersTexture(int w, int h)
{
    using namespace testsupport::colors;
    return testsupport::makeTexture(w, h, [w, h](int x, int y) {
        if (y < h / 2)
            return x < w / 2 ? kRed : kGreen;
        return x < w / 2 ? kBlue : kWhite;
    });
}

float BreakFixture::distanceToCrack(const se::CCBreakSprite& sprite, engine::Vec2 p)
{
    const se::CmeshWire& wire = *sprite.getWireMesh();
    // This is also the result when the mesh has no lines.
    float best = FLT_MAX;
    for (const se::CIDLine& line : wire.lines) {
        const engine::Vec2 a = se::v2Toccp(wire.vertices[line.a]);
        const engine::Vec2 b = se::v2Toccp(wire.vertices[line.b]);
        const engine::Vec2 ab = b - a;
        const float len2 = ab.lengthSquared();
        // The value t is where p projects onto the segment, held to its ends. For a = (0, 0), b =
        // (10, 0) and p = (13, 4), 1.3 becomes 1 and the distance is 5. A line of zero length
        // counts as the point a.
        const float t = len2 > 0 ? std::clamp((p - a).dot(ab) / len2, 0.0f, 1.0f) : 0;
        best = std::min(best, p.distance(a + ab * t));
    }
    return best;
}

void BreakFixture::forEachPixel(
    const std::function<void(int x, int y, engine::Vec2 centre, engine::Color4B colour)>& f)
{
    const engine::Size frame = gl().view()->getFrameSize();
    // Frame rows run downwards but design y runs upwards: in a frame 100 high, row 0 has its
    // centre at y = 99.5.
    for (int y = 0; y < int(frame.height); ++y)
        for (int x = 0; x < int(frame.width); ++x)
            f(x, y, engine::Vec2(x + 0.5f, frame.height - y - 0.5f), pixelAtFrame(x, y));
}

/*
 * Moves a node by random offsets around the position it had when the action started.
 * startWithTarget records that position, update offsets from it, and stop restores it.
 */
#include "FrameWork/FW_Util/Shaker.h"

#include "engine/scene/Node.h"

#include <cstdlib>

using namespace engine;

namespace {

// A draw of lrand48 scaled into [0, 1).
double unitDraw() { return double(lrand48()) * (1.0 / 2147483648.0); }

// Uniform within strength either way, scaled by progress: strength 10, progress 0.5 and a draw of
// 0.75 give (15 - 10) * 0.5 = 2.5.
float offset(float strength, float progress)
{
    return float((unitDraw() * 2 * strength - strength) * progress);
}

} // namespace

Shaker* Shaker::create(float duration, float strength) { return createWithStrength(duration, strength, strength); }

Shaker* Shaker::createWithStrength(float duration, float strengthX, float strengthY)
{
    auto* shaker = new Shaker();
    return autoreleaseIfInitialized(shaker, shaker->initWithDuration(duration, strengthX, strengthY));
}

bool Shaker::initWithDuration(float duration, float x, float y)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    strengthX = x;
    strengthY = y;
    return true;
}

void Shaker::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    startPosition = target->getPosition();
}

void Shaker::update(float progress)
{
    Node* target = getTarget();
    if (!target)
        return;
    // Measured from the start position, not the current one, so offsets never add up to a drift.
    const float x = startPosition.x + offset(strengthX, progress);
    const float y = startPosition.y + offset(strengthY, progress);
    target->setPosition(x, y);
}

void Shaker::stop()
{
    // Restores the position before the base class ends the action.
    if (Node* target = getTarget())
        target->setPosition(startPosition);
    ActionInterval::stop();
}

// The start position is not carried over; the copy records its own when it starts.
Shaker* Shaker::clone() const { return createWithStrength(getDuration(), strengthX, strengthY); }

// Shaking has no direction: backwards it is the same shake.
Shaker* Shaker::reverse() const { return clone(); }

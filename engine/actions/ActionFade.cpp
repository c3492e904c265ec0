/*
 * Moves a node's opacity in a straight line from the value it has at the start to a fixed end
 * value. Fading in and out are the same action with the end set to 255 or 0, and each is the
 * other's reverse.
 */
#include "engine/actions/ActionFade.h"

#include "engine/scene/Node.h"

#include <cmath>

namespace engine {

FadeTo* FadeTo::create(float duration, uint8_t opacity)
{
    auto* action = new FadeTo();
    action->initWithOpacity(duration, opacity);
    action->autorelease();
    return action;
}

void FadeTo::initWithOpacity(float duration, uint8_t opacity)
{
    initWithDuration(duration);
    _to = opacity;
}

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Read at each start, so a rerun or a copy begins from the node's opacity at that time.
    _from = target->getOpacity();
}

void FadeTo::update(float progress)
{
    // Worked out in float so that a falling fade can go through negative differences: from 200 to
    // 50 at 0.5 gives 200 - 75 = 125. Progress within 0..1 keeps the result in the range of
    // uint8_t.
    const float opacity = float(_from) + (float(_to) - float(_from)) * progress;
    getTarget()->setOpacity(uint8_t(std::lround(opacity)));
}

FadeTo* FadeTo::clone() const { return create(getDuration(), _to); }

FadeTo* FadeTo::reverse() const
{
    logUnsupported("reverse");
    return nullptr;
}

FadeIn* FadeIn::create(float duration)
{
    auto* action = new FadeIn();
    action->initWithOpacity(duration, 255);
    action->autorelease();
    return action;
}

FadeIn* FadeIn::clone() const { return create(getDuration()); }
FadeTo* FadeIn::reverse() const { return FadeOut::create(getDuration()); }

FadeOut* FadeOut::create(float duration)
{
    auto* action = new FadeOut();
    action->initWithOpacity(duration, 0);
    action->autorelease();
    return action;
}

FadeOut* FadeOut::clone() const { return create(getDuration()); }
FadeTo* FadeOut::reverse() const { return FadeIn::create(getDuration()); }

} // namespace engine

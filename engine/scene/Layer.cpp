/*
 * Builds a node sized to the director's visible area, with a centred pivot that does not shift
 * where it sits.
 */
#include "engine/scene/Layer.h"

#include "engine/director/Director.h"

namespace engine {

Layer* Layer::create()
{
    auto* layer = new Layer();
    return autoreleaseIfInitialized(layer, layer->init());
}

bool Layer::init()
{
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(Director::getInstance()->getVisibleSize());
    return true;
}

} // namespace engine

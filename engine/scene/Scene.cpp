/*
 * Sizes the root node to the director's window; the central anchor steers scaling and rotation,
 * while positioning ignores it.
 */
#include "engine/scene/Scene.h"

#include "engine/director/Director.h"

namespace engine {

Scene* Scene::create()
{
    auto* scene = new Scene();
    return autoreleaseIfInitialized(scene, scene->init());
}

bool Scene::init()
{
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

} // namespace engine

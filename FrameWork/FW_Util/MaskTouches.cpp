#include "FrameWork/FW_Util/MaskTouches.h"

#include "engine/director/Director.h"
#include "engine/events/EventDispatcher.h"

using namespace engine;

void switchMaskTouchesOn(EventListenerTouchOneByOne*& listener, Node* mask, MaskTouchCallbacks callbacks)
{
    if (listener)
        return;
    listener = EventListenerTouchOneByOne::create();
    listener->retain();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = std::move(callbacks.began);
    listener->onTouchMoved = std::move(callbacks.moved);
    listener->onTouchEnded = std::move(callbacks.ended);
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, mask);
}

void switchMaskTouchesOff(EventListenerTouchOneByOne*& listener)
{
    if (!listener)
        return;
    // The mask may outlive the director at shut-down; its listeners went with the dispatcher.
    if (Director* director = Director::peekInstance())
        director->getEventDispatcher()->removeEventListener(listener);
    // The listener's own release(touch) hides the reference count's.
    static_cast<Ref*>(listener)->release();
    listener = nullptr;
}

/*
 * Creates autoreleased layers and, on request, connects one to the application. After BindAppBase,
 * each of the four touch phases runs its own callback, which hands the touches unchanged to the
 * matching method of gApp.
 */
#include "FrameWork/FW_FrameWork/CTouchLayer.h"

#include "FrameWork/FW_FrameWork/CAppBase.h"
#include "engine/director/Director.h"
#include "engine/events/EventDispatcher.h"

CTouchLayer* CTouchLayer::create()
{
    auto* layer = new CTouchLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool CTouchLayer::init() { return engine::Layer::init(); }

void CTouchLayer::BindAppBase()
{
    // A second listener would deliver every touch to the application twice, so repeated calls
    // change nothing.
    if (_touchListener)
        return;
    auto* listener = engine::EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [](const CAppBase::Touches& touches, engine::Event*) {
        // gApp is read at each event, not at binding, so touches arriving while it is null are
        // dropped.
        if (gApp)
            gApp->touchBegan(touches);
    };
    listener->onTouchesMoved = [](const CAppBase::Touches& touches, engine::Event*) {
        if (gApp)
            gApp->touchMoved(touches);
    };
    listener->onTouchesEnded = [](const CAppBase::Touches& touches, engine::Event*) {
        if (gApp)
            gApp->touchEnded(touches);
    };
    listener->onTouchesCancelled = [](const CAppBase::Touches& touches, engine::Event*) {
        if (gApp)
            gApp->touchCancelled(touches);
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    _touchListener = listener;
}

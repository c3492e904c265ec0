/*
 * Keeps the registered listeners, each bound to a node or to a fixed priority, and hands them
 * touch and custom events in a sorted order. Dispatching works on snapshots of the listeners that
 * can hear the event and checks them again just before calling, so a callback may remove, pause or
 * disable others. Touches go to the one-by-one listeners first, and those not swallowed go on to
 * the all-at-once listeners. A registration holds a reference, given up in purgeRemoved() once no
 * dispatch is running, or in the destructor.
 */
#include "engine/events/EventDispatcher.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <algorithm>

namespace engine {

namespace {

// Removals during a dispatch only unregister; the listener objects stay until the outermost
// dispatch ends, so iterations in progress never see a freed listener.
struct DispatchGuard {
    explicit DispatchGuard(int& depth) : depth(depth) { ++depth; }
    // Lowering the count here also covers a callback that throws; a count left raised would keep
    // purgeRemoved() from releasing anything.
    ~DispatchGuard() { --depth; }
    int& depth;
};

bool inRunningScene(const Node* node)
{
    const Node* scene = Director::getInstance()->getRunningScene();
    // With no running scene the walk ends at the root's null parent and the answer is false.
    for (; node; node = node->getParent())
        if (node == scene)
            return true;
    return false;
}

} // namespace

EventDispatcher::~EventDispatcher()
{
    for (EventListener* listener : _listeners)
        listener->release();
}

void EventDispatcher::addListener(EventListener* listener)
{
    if (!listener || listener->_registered) {
        log("<EventDispatcher> listener is null or already added");
        return;
    }
    listener->retain();
    listener->_registered = true;
    listener->_order = _nextOrder++;
    _listeners.push_back(listener);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node)
{
    if (!listener || !node)
        return;
    listener->_node = node;
    listener->_fixedPriority = 0;
    addListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority)
{
    if (!listener || fixedPriority == 0) {
        log("<EventDispatcher> fixed priority 0 is kept for scene-graph listeners");
        return;
    }
    listener->_node = nullptr;
    listener->_fixedPriority = fixedPriority;
    addListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             std::function<void(EventCustom*)> callback)
{
    auto* listener = EventListenerCustom::create(eventName, std::move(callback));
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::unregister(EventListener* listener)
{
    listener->_registered = false;
    // The object may stay in the list until the outermost dispatch ends, so the node is let go now
    // and cannot be reached through it meanwhile.
    listener->_node = nullptr;
}

void EventDispatcher::purgeRemoved()
{
    if (_dispatching > 0)
        return;
    // A partition keeps the removed pointers intact for release, which std::remove_if would not
    // promise. They leave the list before release() runs, so whatever a listener's destruction
    // triggers finds the list complete.
    auto firstRemoved = std::stable_partition(_listeners.begin(), _listeners.end(),
                                              [](EventListener* l) { return l->_registered; });
    std::vector<EventListener*> removed(firstRemoved, _listeners.end());
    _listeners.erase(firstRemoved, _listeners.end());
    for (EventListener* listener : removed)
        listener->release();
}

void EventDispatcher::removeEventListener(EventListener* listener)
{
    if (!listener || std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end())
        return;
    unregister(listener);
    purgeRemoved();
}

void EventDispatcher::removeEventListenersForTarget(Node* node)
{
    for (EventListener* listener : _listeners)
        if (listener->_node == node)
            unregister(listener);
    purgeRemoved();
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName)
{
    for (EventListener* listener : _listeners)
        if (listener->_type == EventListener::Type::CUSTOM &&
            static_cast<EventListenerCustom*>(listener)->_eventName == eventName)
            unregister(listener);
    purgeRemoved();
}

void EventDispatcher::removeAllEventListeners()
{
    for (EventListener* listener : _listeners)
        unregister(listener);
    purgeRemoved();
}

void EventDispatcher::pauseEventListenersForTarget(Node* node)
{
    // Affects the listeners bound at this moment; one bound to the node later keeps its own flag.
    for (EventListener* listener : _listeners)
        if (listener->_node == node)
            listener->_paused = true;
}

void EventDispatcher::resumeEventListenersForTarget(Node* node)
{
    for (EventListener* listener : _listeners)
        if (listener->_node == node)
            listener->_paused = false;
}

size_t EventDispatcher::getListenerCount() const
{
    return size_t(std::count_if(_listeners.begin(), _listeners.end(), [](auto* l) { return l->_registered; }));
}

bool EventDispatcher::canHear(const EventListener* listener) const
{
    if (!listener->_registered || !listener->_enabled || listener->_paused)
        return false;
    // A fixed-priority listener has no node and hears events even with no scene running; a node's
    // listener needs the node running and under the running scene.
    return !listener->_node || (listener->_node->isRunning() && inRunningScene(listener->_node));
}

std::vector<EventListener*> EventDispatcher::listenersInOrder(EventListener::Type type,
                                                              const std::string* customName) const
{
    std::vector<EventListener*> result;
    for (EventListener* listener : _listeners) {
        if (listener->_type != type || !canHear(listener))
            continue;
        if (customName && static_cast<EventListenerCustom*>(listener)->_eventName != *customName)
            continue;
        result.push_back(listener);
    }
    // Scene-graph listeners sit at priority 0, the node drawn last (in front) first.
    std::stable_sort(result.begin(), result.end(), [](const EventListener* a, const EventListener* b) {
        // Example: fixed -1, nodes with visit orders 5 and 9, and fixed 2 are called as -1, 9, 5,
        // 2. Two listeners on the same node fall through to the order they were added.
        if (a->_fixedPriority != b->_fixedPriority)
            return a->_fixedPriority < b->_fixedPriority;
        if (a->_node && b->_node && a->_node->getVisitOrder() != b->_node->getVisitOrder())
            return a->_node->getVisitOrder() > b->_node->getVisitOrder();
        return a->_order < b->_order;
    });
    return result;
}

void EventDispatcher::dispatchEvent(Event* event)
{
    if (!_enabled || !event)
        return;
    {
        DispatchGuard guard(_dispatching);
        if (event->getType() == Event::Type::TOUCH) {
            dispatchTouchEvent(static_cast<EventTouch*>(event));
        } else {
            auto* custom = static_cast<EventCustom*>(event);
            // The snapshot leaves out listeners added by these callbacks; they can hear the next
            // event.
            for (EventListener* listener : listenersInOrder(EventListener::Type::CUSTOM, &custom->getEventName())) {
                if (event->isStopped())
                    break;
                if (canHear(listener))
                    static_cast<EventListenerCustom*>(listener)->_callback(custom);
            }
        }
    }
    // The guard's block has closed by now; inside it the count would be at least 1 and nothing
    // would be released. In a nested dispatch the outer guard still holds the release back.
    purgeRemoved();
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData)
{
    EventCustom event(eventName, userData);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event)
{
    // A copy, so event->getTouches() still lists swallowed touches while the remaining list
    // shrinks.
    std::vector<Touch*> remaining = event->getTouches();
    dispatchOneByOne(event, remaining);
    if (!remaining.empty() && !event->isStopped())
        dispatchAllAtOnce(event, remaining);
}

void EventDispatcher::dispatchOneByOne(EventTouch* event, std::vector<Touch*>& remaining)
{
    const auto listeners = listenersInOrder(EventListener::Type::TOUCH_ONE_BY_ONE, nullptr);
    if (listeners.empty())
        return;
    const auto code = event->getEventCode();
    std::vector<Touch*> stillFree;
    for (Touch* touch : remaining) {
        bool swallowed = false;
        for (EventListener* base : listeners) {
            if (event->isStopped() || !canHear(base))
                continue;
            auto* listener = static_cast<EventListenerTouchOneByOne*>(base);
            bool claimed = false;
            if (code == EventTouch::EventCode::BEGAN) {
                // Returning true claims the touch. A refusal or an unset onTouchBegan makes no
                // claim here, and the later events of a touch go to the listeners for which
                // claims() holds.
                if (listener->onTouchBegan && listener->onTouchBegan(touch, event)) {
                    listener->_claimed.push_back(touch);
                    claimed = true;
                }
            } else if (listener->claims(touch)) {
                claimed = true;
                if (code == EventTouch::EventCode::MOVED) {
                    if (listener->onTouchMoved)
                        listener->onTouchMoved(touch, event);
                } else {
                    listener->release(touch);
                    auto& handler = code == EventTouch::EventCode::ENDED ? listener->onTouchEnded
                                                                         : listener->onTouchCancelled;
                    if (handler)
                        handler(touch, event);
                }
            }
            // Swallowing hides the touch from the listeners behind and from the all-at-once ones,
            // for moves and ends as well as the beginning. If A is swallowed and B is not,
            // remaining becomes {B}. A claim without swallowing lets others claim the same touch.
            if (claimed && listener->_swallow) {
                swallowed = true;
                break;
            }
        }
        if (!swallowed)
            stillFree.push_back(touch);
    }
    remaining = std::move(stillFree);
}

void EventDispatcher::dispatchAllAtOnce(EventTouch* event, const std::vector<Touch*>& touches)
{
    // This snapshot is taken after the one-by-one callbacks have run, so it reflects their
    // additions and removals.
    for (EventListener* base : listenersInOrder(EventListener::Type::TOUCH_ALL_AT_ONCE, nullptr)) {
        if (event->isStopped() || !canHear(base))
            continue;
        auto* listener = static_cast<EventListenerTouchAllAtOnce*>(base);
        std::function<void(const std::vector<Touch*>&, Event*)>* handler = nullptr;
        // Each of the four codes sets the pointer, which is what allows the plain dereference
        // below; a new code needs a case here.
        switch (event->getEventCode()) {
        case EventTouch::EventCode::BEGAN: handler = &listener->onTouchesBegan; break;
        case EventTouch::EventCode::MOVED: handler = &listener->onTouchesMoved; break;
        case EventTouch::EventCode::ENDED: handler = &listener->onTouchesEnded; break;
        case EventTouch::EventCode::CANCELLED: handler = &listener->onTouchesCancelled; break;
        }
        if (*handler)
            (*handler)(touches, event);
    }
}

} // namespace engine

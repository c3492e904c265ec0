#pragma once
// Delivers touch and custom events to listeners: fixed priorities below zero first, then the
// listeners of nodes front to back in drawing order, then fixed priorities above zero.

#include "engine/events/EventListener.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Node;

class EventDispatcher {
public:
    EventDispatcher() = default;
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // The listener follows the node: it hears only while the node is in the running scene, in the
    // node's place of the drawing order (front first). The dispatcher retains the listener.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Lower priorities hear first; 0 is reserved for scene-graph listeners.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                std::function<void(EventCustom*)> callback);

    // Safe during a dispatch: a removed listener hears nothing more, even in the same event.
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node);
    void removeCustomEventListeners(const std::string& eventName);
    void removeAllEventListeners();
    void pauseEventListenersForTarget(Node* node);
    void resumeEventListenersForTarget(Node* node);
    // Off: nothing is delivered.
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);

    size_t getListenerCount() const;

private:
    void addListener(EventListener* listener);
    // Listeners in hearing order for this kind of event, skipping those that cannot hear now.
    std::vector<EventListener*> listenersInOrder(EventListener::Type type, const std::string* customName) const;
    bool canHear(const EventListener* listener) const;
    void dispatchTouchEvent(EventTouch* event);
    void dispatchOneByOne(EventTouch* event, std::vector<Touch*>& remaining);
    void dispatchAllAtOnce(EventTouch* event, const std::vector<Touch*>& touches);
    void unregister(EventListener* listener);
    void purgeRemoved();

    std::vector<EventListener*> _listeners;
    int _dispatching = 0;
    bool _enabled = true;
    uint64_t _nextOrder = 1;
};

} // namespace engine

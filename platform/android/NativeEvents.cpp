/*
 * Carries events from the reporting thread to handlers on the main thread. postNativeEvent only
 * queues deliver, which looks the handler up when it runs, under the mutex that also guards
 * registration.
 */
#include "platform/android/NativeEvents.h"

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"

#include <array>
#include <mutex>

namespace {

std::mutex g_handlersMutex;
// Indexed by the event's value, so the size must grow with the enum.
std::array<NativeEventHandler, 3> g_handlers;

const char* eventName(NativeEvent event)
{
    switch (event) {
    case NativeEvent::UnzipEnd: return "UnzipEnd";
    case NativeEvent::PlayMediaEnd: return "PlayMediaEnd";
    case NativeEvent::RecordMIC: return "RecordMIC";
    }
    return "?";
}

void deliver(NativeEvent event, int value)
{
    NativeEventHandler handler;
    {
        std::lock_guard lock(g_handlersMutex);
        // Copied so that the call happens outside the lock: a handler may then register or remove
        // handlers without deadlocking.
        handler = g_handlers[static_cast<size_t>(event)];
    }
    if (!handler) {
        engine::log("<NativeEvents>no handler for %s", eventName(event));
        return;
    }
    handler(value);
}

} // namespace

void setNativeEventHandler(NativeEvent event, NativeEventHandler handler)
{
    std::lock_guard lock(g_handlersMutex);
    g_handlers[static_cast<size_t>(event)] = std::move(handler);
}

void postNativeEvent(NativeEvent event, int value)
{
    engine::runOnMainThread([event, value] { deliver(event, value); });
}

#pragma once
// Events the Java side (or the desktop host) reports from any thread, handed to the manager that
// registered for them on the main thread.

#include <functional>

enum class NativeEvent {
    UnzipEnd,     // the package extraction has finished (the launch manager)
    PlayMediaEnd, // a voice message has played to its end (voice chat)
    RecordMIC,    // the microphone level while recording (voice chat); value = the level
};

using NativeEventHandler = std::function<void(int value)>;

// Registers the handler of an event, replacing the previous one; an empty function removes it.
void setNativeEventHandler(NativeEvent event, NativeEventHandler handler);
// Any thread: the handler registered at delivery time runs on the main thread at the start of the
// next frame. An event nobody handles is logged and dropped.
void postNativeEvent(NativeEvent event, int value = 0);

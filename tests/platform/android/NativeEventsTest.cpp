/*
 * Checks the path of a native event from the posting thread to its handler. Posting only queues
 * the event; the handler runs when the main thread drains its queue, so each test marks its own
 * thread as the main one first.
 */
#include "platform/android/NativeEvents.h"

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(NativeEvents, PostedFromAnyThreadAndHandledOnTheMainThread)
{
    engine::markMainThread();
    std::vector<int> levels;
    bool onMain = false;
    setNativeEventHandler(NativeEvent::RecordMIC, [&](int level) {
        levels.push_back(level);
        onMain = engine::isMainThread();
    });
    std::thread java([] {
        postNativeEvent(NativeEvent::RecordMIC, 12);
        postNativeEvent(NativeEvent::RecordMIC, 40);
    });
    // After the join both posts have been made, so the empty list below shows that posting ran no
    // handler on the Java-like thread.
    java.join();
    EXPECT_TRUE(levels.empty());
    engine::drainMainThreadQueue();
    EXPECT_EQ(levels, (std::vector<int>{12, 40}));
    EXPECT_TRUE(onMain);
}

TEST(NativeEvents, TheHandlerRegisteredAtDeliveryRunsAndAnUnhandledEventIsLogged)
{
    engine::markMainThread();
    int first = 0, second = 0;
    setNativeEventHandler(NativeEvent::UnzipEnd, [&](int) { ++first; });
    postNativeEvent(NativeEvent::UnzipEnd);
    // Replaces the handler while an event is already queued: the lookup happens at delivery, so
    // only the second counter moves.
    setNativeEventHandler(NativeEvent::UnzipEnd, [&](int) { ++second; });
    engine::drainMainThreadQueue();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    setNativeEventHandler(NativeEvent::UnzipEnd, {});
    engine::LogCapture capture;
    postNativeEvent(NativeEvent::UnzipEnd);
    postNativeEvent(NativeEvent::PlayMediaEnd);
    engine::drainMainThreadQueue();
    EXPECT_TRUE(capture.contains("<NativeEvents>no handler for UnzipEnd"));
    EXPECT_TRUE(capture.contains("<NativeEvents>no handler for PlayMediaEnd"));
    EXPECT_EQ(second, 1);
}

} // namespace

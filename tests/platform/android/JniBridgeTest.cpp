/*
 * Exercises the Java bridge in both directions against a Java machine started by the fixture. For
 * outgoing calls, a test hands the machine to JNI_OnLoad through startBridge, calls the native
 * functions and compares the lines returned by takeCalls with what Java should have received.
 * Incoming calls enter through the exported Java_ functions; their events, and script calls made
 * off the main thread, stay in a queue until the test drains it. The machine, the device services
 * and the script engine are process-wide, so startBridge must come before any bridge call.
 */
#include "FakeDeviceServices.h"
#include "JvmFixture.h"

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/jni/EngineHelper.h"
#include "engine/jni/JniHelper.h"
#include "engine/resources/FileUtils.h"
#include "engine/script/LuaEngine.h"
#include "FrameWork/FW_Util/MyUtils.h"
#include "platform/android/NativeEvents.h"
#include "platform/android/RVNativeCPP.h"
#include "platform/android/RVNativeJava.h"
#include "platform/android/RVSdkUtil.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <lua.hpp>

#include <thread>

namespace {

using engine::JniHelper;
using jvmtest::lines;

// Fetches the record kept by one Java test class, one line per call. Taking it also empties it, so
// a test can call this first to drop earlier entries. It goes through JniHelper itself and
// therefore needs startBridge to have run.
std::vector<std::string> takeCalls(const char* className)
{
    return lines(JniHelper::callStaticStringMethod(className, "takeCalls", "()Ljava/lang/String;"));
}

// Calls JNI_OnLoad by hand, since the test program is not loaded by Java, and returns the
// environment of the calling thread. The checks are EXPECT because ASSERT can only be used in
// functions returning void.
JNIEnv* startBridge(JavaVM* vm)
{
    EXPECT_EQ(JNI_OnLoad(vm, nullptr), JNI_VERSION_1_6);
    EXPECT_EQ(JniHelper::getJavaVM(), vm);
    return JniHelper::getEnv();
}

TEST(JniBridge, ExportsCalledFromJavaStoreThePathsAndHandEventsToTheMainThread)
{
    GC_START_JVM_OR_SKIP("full", vm);
    JNIEnv* env = startBridge(vm);
    jvmtest::registerExports(env, "com/qelt/gx5730/RVNativeCPP");
    jvmtest::registerExports(env, "gamecore/engine/EngineHelper");
    // Java finds native methods by their exported symbol name, so the function must be visible to
    // dlsym and not merely linked in.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "Java_gamecore_engine_EngineHelper_nativeNetDialogResult"),
              reinterpret_cast<void*>(&Java_gamecore_engine_EngineHelper_nativeNetDialogResult));

    // The exports below run on this same thread, yet their events must still wait for the queue to
    // be drained.
    engine::markMainThread();
    std::vector<std::string> events;
    setNativeEventHandler(NativeEvent::UnzipEnd, [&](int) { events.push_back("unzipEnd"); });
    setNativeEventHandler(NativeEvent::PlayMediaEnd, [&](int) { events.push_back("playMediaEnd"); });
    setNativeEventHandler(NativeEvent::RecordMIC, [&](int level) { events.push_back("mic " + std::to_string(level)); });

    engine::LogCapture capture;
    JniHelper::callStaticVoidMethod("com/qelt/gx5730/RVNativeCPP", "callExports", "()V");
    JniHelper::callStaticVoidMethod("gamecore/engine/EngineHelper", "reportDialogResult", "()V");
    ASSERT_FALSE(env->ExceptionCheck());

    EXPECT_EQ(MyUtils_getSDCardPath(), "/storage/x/"); // the second path was ignored
    EXPECT_EQ(MyUtils_getAssetsPath(), "/storage/x/dl/");
    // The index is padded to three digits, so 12 becomes 012.
    EXPECT_EQ(MyUtils_getAssetsFilePath(12), "/storage/x/assets/pack_assets_012.bin");
    EXPECT_EQ(MyUtils_getSDCardFreeSize(), 512);
    EXPECT_EQ(MyUtils_getAppDataPath(), "/data/app/");
    EXPECT_EQ(MyUtils_getAppDataFreeSize(), 64);
    EXPECT_EQ(engine::FileUtils::getInstance().getSearchPaths(),
              (std::vector<std::string>{"/storage/x/", "/storage/x/assets/", "/storage/x/dl/"}));

    // Both path calls are logged, although only the first one takes effect.
    EXPECT_EQ(capture.count("RVNativeCPP_nativeSetSDCardPath"), 2u);
    for (const char* name : {"nativeUpdateOnProgress", "nativeUpdateOnError", "nativeUpdateOnSuccess",
                             "nativeUpdateOnCancel", "nativeVersionDownloadError", "nativeVersionDownloadEnd",
                             "nativeSetVersion", "nativeSetMd5", "nativeGameEnd", "nativeSetMemoryUsed",
                             "nativeInitGameEnd"})
        EXPECT_EQ(capture.count(std::string("Java_com_qelt_gx5730_RVNativeCPP_") + name), 1u) << name;
    // Two path lines plus one for each of the eleven names above make 13.
    EXPECT_EQ(capture.lines().size(), 13u); // nothing else: the ignored reports are silent

    EXPECT_TRUE(events.empty()); // not before the next frame
    // Draining runs the handlers in the order Java raised the events, and the level 37 arrives
    // with its event.
    engine::drainMainThreadQueue();
    EXPECT_EQ(events, (std::vector<std::string>{"unzipEnd", "mic 37", "playMediaEnd"}));
}

TEST(JniBridge, NativeCallsReachTheJavaMethodsWithTheirSignatures)
{
    GC_START_JVM_OR_SKIP("full", vm);
    startBridge(vm);
    // The record belongs to the Java class, so this must happen before the first call that is to
    // be compared.
    takeCalls("com/qelt/gx5730/RVNativeJava"); // start from a clean record
    FakeDeviceServices desktop; // never asked while Java is attached
    setDeviceServices(&desktop);
    // The emoji takes four bytes in UTF-8, but JNI's modified UTF-8 writes such a character as two
    // surrogates of three bytes each. Handing these bytes to NewStringUTF unchanged would damage
    // the name, so the path checks that the bridge converts in both directions.
    const std::string voice = "/voice/\xe8\xaf\xad\xe9\x9f\xb3\xf0\x9f\x98\x80.amr"; // CJK and an emoji

    CancelRecordJni();
    StopMeidaJNI();
    DeleteFileJNI(voice);
    // The byte ff can't occur in UTF-8. The bridge must replace it with U+FFFD, seen below as ef
    // bf bd, and still make the call.
    DeleteFileJNI("bad\xff");
    UnzipSelectedFileJni("/app/base.apk", "/storage/x/", "pack_");
    StartRecordJNI();
    DelCurRecordFileJNI();
    DelAllRecordFileJNI();
    EXPECT_EQ(StopRecordJNI(), "rec_001.amr");
    EXPECT_EQ(GetMemoryUsedJNI(), "42MB");
    PlayMeidaJNI(voice);
    EXPECT_TRUE(IsPlayingMeidaJNI());
    EXPECT_EQ(GetVoiceDurationJni("/v/a.amr"), 8);
    EXPECT_EQ(GetSysCalendarElementJni(5), 50);
    EXPECT_EQ(GetSysDateAndTimeJni(), "2024-01-31 12:00:00");
    EXPECT_EQ(getSDPathJni(), "/sdcard/");
    EXPECT_EQ(getSDMemSizeJni(), 2048);
    EXPECT_EQ(getRomPathJni(), "/data/");
    EXPECT_EQ(getRomSizeJni(), 1024);
    StartUpdateJni("u1", "u2");
    CancelUpdateJni();
    DownloadVersionJni("v1", "v2");
    InitGameJni();
    EXPECT_EQ(getDownloadStateJni(), 3);
    EXPECT_EQ(getDownloadPercentJni(), 55);
    EXPECT_EQ(getDownloadErrorCodeJni(), -7);
    EXPECT_EQ(getUnzipState(), 1);
    unzipFileJni("z1", "z2");
    reTryUpdateJni();
    restartGameJni();
    openUrlByBrowserJni("https://example.org/");
    setMobileInfoJni();
    EXPECT_TRUE(checkUrlJNI("https://a"));
    EXPECT_FALSE(checkUrlJNI("ftp://a"));
    getUpdateZipMd5Jni("m1", "m2");

    // Lists the calls in the order made above. Some Java names differ from the native ones:
    // DownloadVersionJni reaches check_version and getUpdateZipMd5Jni reaches getMd5.
    EXPECT_EQ(takeCalls("com/qelt/gx5730/RVNativeJava"),
              (std::vector<std::string>{
                  "cancel_record()", "stop_media()", "delete_file(" + voice + ")", "delete_file(bad\xef\xbf\xbd)",
                  "unzipSelectedFile(/app/base.apk,/storage/x/,pack_)", "start_record()", "del_cur_recordfile()",
                  "delete_RecordFiles()", "stop_record()", "getMemUsed()", "play_media(" + voice + ")",
                  "isPlaying_media()", "getVoiceDuration(/v/a.amr)", "getSysCalendarElement(5)",
                  "getSysDateAndTime()", "getSDPath()", "getSDMemSize()", "getRomPath()", "getRomSize()",
                  "start_update(u1,u2)", "cancel_update()", "check_version(v1,v2)", "initGame()",
                  "getDownloadState()", "getDownloadPercent()", "getDownloadErrorCode()", "getUnzipState()",
                  "unzipFile(z1,z2)", "reTryUpdate()", "restartGame()", "openUrlByBrowser(https://example.org/)",
                  "setMobileInfo()", "checkUrl(https://a)", "checkUrl(ftp://a)", "getMd5(m1,m2)"}));

    sdkLoginJNI();
    sdkCleanJNI();
    sdkLoginServerLogJNI();
    sdkActivityOpenLogJNI();
    sdkActivityBeforeLoginLogJNI();
    sdkSetServerIdJNI(1203);
    sdkShowAssistantJNI();
    // This class keeps its own record, so none of the calls above appear in it.
    EXPECT_EQ(takeCalls("com/qelt/gx5730/RVSdkUtil"),
              (std::vector<std::string>{"sdkLogin()", "sdkClean()", "sdkLoginServerLog()", "sdkActivityOpenLog()",
                                        "sdkActivityBeforeLoginLog()", "sdkSetServerId(1203)", "sdkShowAssistant()"}));
    // An attached Java machine takes precedence, even with device services installed.
    EXPECT_TRUE(desktop.calls.empty());
    // The fake is a local object, so it must be unregistered before the test returns. The checks
    // above are EXPECT, so a failed one still reaches this line.
    setDeviceServices(nullptr);
}

// The "missing" class set lacks some methods, declares others with different types and has no
// RVSdkUtil at all. Each call must then give its empty value instead of stopping the process.
TEST(JniBridge, MissingClassesAndMethodsGiveEmptyResults)
{
    GC_START_JVM_OR_SKIP("missing", vm);
    JNIEnv* env = startBridge(vm);
    engine::LogCapture capture;

    EXPECT_EQ(StopRecordJNI(), "");              // declared with another signature
    EXPECT_EQ(GetVoiceDurationJni("/v/a.amr"), 0); // likewise
    // A JNI signature includes the return type, so a lookup for a boolean method does not match
    // one that returns int.
    EXPECT_FALSE(IsPlayingMeidaJNI());           // returns int, not boolean
    EXPECT_EQ(getSDMemSizeJni(), 0);
    EXPECT_EQ(getRomPathJni(), "");
    EXPECT_FALSE(checkUrlJNI("https://a"));
    DeleteFileJNI("/x");
    UnzipSelectedFileJni("a", "b", "c");
    sdkSetServerIdJNI(1);                        // the whole class is missing
    sdkLoginJNI();

    // A failed lookup leaves a Java exception pending, and most JNI calls are not allowed until it
    // is cleared.
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_TRUE(capture.contains(
        "<JniHelper>static method com/qelt/gx5730/RVNativeJava.stop_record()Ljava/lang/String; not found"));
    // One line for each of the two sdk calls: a class that was not found is reported again on the
    // next call.
    EXPECT_EQ(capture.count("<JniHelper>class com/qelt/gx5730/RVSdkUtil not found"), 2u);
    // the machine is still usable
    EXPECT_EQ(JniHelper::callStaticStringMethod("com/qelt/gx5730/RVNativeJava", "ping", "()Ljava/lang/String;"),
              "pong");
}

// The Java checkUrl throws when given "throw". The bridge must clear that exception, log it and
// return false.
TEST(JniBridge, AThrowingMethodIsClearedAndGivesTheEmptyResult)
{
    GC_START_JVM_OR_SKIP("full", vm);
    JNIEnv* env = startBridge(vm);
    engine::LogCapture capture;
    EXPECT_FALSE(checkUrlJNI("throw"));
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_TRUE(capture.contains("<JniHelper>com/qelt/gx5730/RVNativeJava.checkUrl threw an exception"));
    // The same method works again, so the exception left nothing behind.
    EXPECT_TRUE(checkUrlJNI("https://b"));
}

// A thread created in native code has no Java environment until it is attached, and FindClass on
// such a thread may not see the application's class loader. The bridge has to deal with both
// inside an ordinary call.
TEST(JniBridge, ANativeThreadIsAttachedAndFindsTheApplicationClasses)
{
    GC_START_JVM_OR_SKIP("full", vm);
    startBridge(vm);
    takeCalls("com/qelt/gx5730/RVNativeJava");
    std::string path;
    bool attachedDuringCall = false;
    std::thread worker([&] {
        path = getSDPathJni();
        JNIEnv* env = nullptr;
        // GetEnv reports only on the calling thread, so this has to run inside the worker. JNI_OK
        // shows that the thread is still attached after getSDPathJni has returned.
        attachedDuringCall = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK;
    });
    worker.join();
    EXPECT_EQ(path, "/sdcard/");
    EXPECT_TRUE(attachedDuringCall);
    EXPECT_EQ(takeCalls("com/qelt/gx5730/RVNativeJava"), (std::vector<std::string>{"getSDPath()"}));
}

// A script function that appends its text to the global "seen" and answers 5, under a handle.
int defineGreet(engine::LuaStack& stack)
{
    // Also resets seen, so each test starts with an empty text. The semicolon separates the calls:
    // two calls with "later" give "later;later;".
    stack.executeString("seen = '' function greet(s) seen = seen .. s .. ';' return 5 end");
    lua_State* L = stack.getLuaState();
    lua_getglobal(L, "greet");
    const int handle = stack.retainFunction(-1);
    // retainFunction leaves the function on the stack, so it is popped here to keep the stack
    // balanced.
    lua_pop(L, 1);
    return handle;
}

std::string seen(engine::LuaStack& stack)
{
    lua_State* L = stack.getLuaState();
    lua_getglobal(L, "seen");
    // lua_tostring gives null when the global is not a string. The text is copied before the pop,
    // since Lua may free its string once it is off the stack.
    std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return text;
}

TEST(JniBridge, JavaCallsScriptFunctionsByHandleAndByNameAndHoldsRetains)
{
    GC_START_JVM_OR_SKIP("full", vm);
    JNIEnv* env = startBridge(vm);
    jvmtest::registerExports(env, "com/qelt/gx5730/RVNativeCPP");
    engine::markMainThread();
    engine::LuaStack& stack = *engine::LuaEngine::getInstance()->getLuaStack();
    const int handle = defineGreet(stack);
    ASSERT_GT(handle, 0);

    jclass cls = env->FindClass("com/qelt/gx5730/RVNativeCPP");
    jmethodID callScripts = env->GetStaticMethodID(cls, "callScripts", "(I)[I");
    auto results = static_cast<jintArray>(env->CallStaticObjectMethod(cls, callScripts, handle));
    ASSERT_FALSE(env->ExceptionCheck());
    // Expected values in call order: greet answers 5; a handle below 1 gives 1; the call by name
    // gives 5; a retain raises the count from defineGreet's 1 to 2; retaining 0 gives 0; two
    // releases bring the count to 1 and 0; a call through the freed handle gives 0.
    std::vector<jint> got(static_cast<size_t>(env->GetArrayLength(results)));
    env->GetIntArrayRegion(results, 0, static_cast<jsize>(got.size()), got.data());

    // by handle, a handle below 1, by name, retain, retain of 0, two releases, a call after the last
    EXPECT_EQ(got, (std::vector<jint>{5, 1, 5, 2, 0, 1, 0, 0}));
    // Only two calls reached greet, one by handle and one by name; the call after the last release
    // added nothing.
    EXPECT_EQ(seen(stack), "hi;glob;");
    EXPECT_FALSE(stack.hasFunction(handle)); // the last release freed it
    // The calls from Java must leave the Lua stack as they found it.
    EXPECT_EQ(lua_gettop(stack.getLuaState()), 0);
}

TEST(JniBridge, AScriptCallFromAnotherThreadWaitsForTheMainThread)
{
    GC_START_JVM_OR_SKIP("full", vm);
    startBridge(vm);
    engine::markMainThread();
    engine::LuaStack& stack = *engine::LuaEngine::getInstance()->getLuaStack();
    const int handle = defineGreet(stack);
    engine::LogCapture capture;
    // Start at -1 so that the 0 expected later can only come from the calls themselves.
    jint byHandle = -1, byName = -1;
    std::thread javaThread([&] {
        // Attaches this new thread to the machine, which the string functions below need.
        JNIEnv* env = JniHelper::getEnv();
        jstring text = env->NewStringUTF("later");
        jstring name = env->NewStringUTF("greet");
        byHandle = Java_com_qelt_gx5730_RVNativeCPP_callLuaFunctionWithString(env, nullptr, handle, text);
        byName = Java_com_qelt_gx5730_RVNativeCPP_callLuaGlobalFunctionWithString(env, nullptr, name, text);
        // The strings are released before the queue is drained, so the waiting script calls must
        // hold their own copies of the text and the name.
        env->DeleteLocalRef(text);
        env->DeleteLocalRef(name);
    });
    javaThread.join();
    // The caller does not wait for the script, so it gets 0 and not the 5 that greet returns.
    EXPECT_EQ(byHandle, 0);
    EXPECT_EQ(byName, 0);
    // Both calls have returned, but the script must not have run on the other thread.
    EXPECT_EQ(seen(stack), "");
    EXPECT_EQ(capture.count("called off the main thread"), 2u);
    engine::drainMainThreadQueue();
    EXPECT_EQ(seen(stack), "later;later;");
}

} // namespace

/*
 * Receives the calls a Java class makes into native code and passes them on. Paths and free sizes
 * go straight to the MyUtils functions, the ends of extraction and playback and the microphone
 * level become native events, and Lua calls go through onMainThread. JNI finds the functions by
 * their exported names, so renaming one, or moving the Java class, breaks the binding. Several
 * other notifications are only logged or ignored.
 */
#include "platform/android/RVNativeCPP.h"

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/jni/JniHelper.h"
#include "engine/script/LuaEngine.h"
#include "FrameWork/FW_Util/MyUtils.h"
#include "platform/android/NativeEvents.h"

#include <functional>

using engine::JniHelper;

namespace {

// Runs a script call now on the main thread; from any other thread it is queued there (the
// virtual machine is single-threaded) and the Java side gets 0.
int onMainThread(const char* what, std::function<int(engine::LuaStack&)> call)
{
    // On the main thread the script runs before Java gets control back, so its real result can be
    // returned.
    if (engine::isMainThread())
        return call(*engine::LuaEngine::getInstance()->getLuaStack());
    engine::log("<RVNativeCPP>%s called off the main thread: run on the next frame", what);
    // The call is moved into the queued function because it has to outlive this function; its
    // result is dropped when it runs.
    engine::runOnMainThread([call = std::move(call)] { call(*engine::LuaEngine::getInstance()->getLuaStack()); });
    return 0;
}

// The text is the single argument, hence execute(1). The result is held in a plain int, so
// cleaning the stack afterwards cannot disturb it.
int callWithString(engine::LuaStack& stack, const std::string& text, const std::function<int(int)>& execute)
{
    stack.pushString(text);
    const int result = execute(1);
    stack.clean();
    return result;
}

} // namespace

// Runs while the library is being loaded, when class lookups still go through the application's
// class loader, so the loader can be captured here for later threads.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*)
{
    JniHelper::setJavaVM(vm);
    // Threads attached later from native code must still find the application's classes.
    JniHelper::setClassLoaderFrom("com/qelt/gx5730/RVNativeCPP");
    // The VM refuses to load the library if it does not support the version returned.
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSetSDCardPath(JNIEnv* env, jobject, jstring path)
{
    engine::log("RVNativeCPP_nativeSetSDCardPath");
    MyUtils_setSDCardPath(JniHelper::jstring2string(env, path), false);
}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSetSDCardFreeSize(JNIEnv*, jobject, jint size)
{
    MyUtils_setSDCardFreeSize(size);
}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSetAppDataPath(JNIEnv* env, jobject, jstring path)
{
    MyUtils_setAppDataPath(JniHelper::jstring2string(env, path));
}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSetAppDataFreeSize(JNIEnv*, jobject, jint size)
{
    MyUtils_setAppDataFreeSize(size);
}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSetAssetsPath(JNIEnv* env, jobject, jstring path)
{
    MyUtils_setAssetsPath(JniHelper::jstring2string(env, path));
}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeUnzipEnd(JNIEnv*, jobject)
{
    postNativeEvent(NativeEvent::UnzipEnd);
}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativePlayMediaEnd(JNIEnv*, jobject)
{
    postNativeEvent(NativeEvent::PlayMediaEnd);
}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeRecordMIC(JNIEnv*, jobject, jint level)
{
    // Unlike the two end events, which pass the default 0, this one carries a value: a level of 40
    // reaches the handler as 40.
    postNativeEvent(NativeEvent::RecordMIC, level);
}

JNIEXPORT jint JNICALL Java_com_qelt_gx5730_RVNativeCPP_callLuaFunctionWithString(JNIEnv* env, jobject, jint handle,
                                                                                  jstring text)
{
    // An unusable handle gives 1 here, whereas retainLuaFunction and releaseLuaFunction give 0 for
    // theirs.
    if (handle < 1)
        return 1;
    // The text is converted before any queuing, since env belongs to this thread and the jstring
    // reference ends when the native call returns.
    return onMainThread(__func__, [handle, text = JniHelper::jstring2string(env, text)](engine::LuaStack& stack) {
        return callWithString(stack, text, [&](int args) { return stack.executeFunctionByHandler(handle, args); });
    });
}

JNIEXPORT jint JNICALL Java_com_qelt_gx5730_RVNativeCPP_callLuaGlobalFunctionWithString(JNIEnv* env, jobject,
                                                                                        jstring name, jstring text)
{
    return onMainThread(__func__, [name = JniHelper::jstring2string(env, name),
                                   text = JniHelper::jstring2string(env, text)](engine::LuaStack& stack) {
        // Capturing by reference works because callWithString runs the function before it returns,
        // while the name and stack still exist.
        return callWithString(stack, text, [&](int args) { return stack.executeGlobalFunction(name.c_str(), args); });
    });
}

JNIEXPORT jint JNICALL Java_com_qelt_gx5730_RVNativeCPP_retainLuaFunction(JNIEnv*, jobject, jint handle)
{
    if (handle <= 0)
        return 0;
    // Off the main thread the bridge's answer is lost and Java gets 0, the same as for a rejected
    // handle.
    return onMainThread(__func__,
                        [handle](engine::LuaStack& stack) { return stack.javaBridge().retainLuaFunction(handle); });
}

JNIEXPORT jint JNICALL Java_com_qelt_gx5730_RVNativeCPP_releaseLuaFunction(JNIEnv*, jobject, jint handle)
{
    if (handle <= 0)
        return 0;
    return onMainThread(__func__,
                        [handle](engine::LuaStack& stack) { return stack.javaBridge().releaseLuaFunction(handle); });
}

// Like the functions after it down to nativeInitGameEnd, this one just logs its own name; no event
// is posted.
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeUpdateOnProgress(JNIEnv*, jobject)
{
    engine::log("%s", __func__);
}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeUpdateOnError(JNIEnv*, jobject)
{
    engine::log("%s", __func__);
}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeUpdateOnSuccess(JNIEnv*, jobject)
{
    engine::log("%s", __func__);
}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeUpdateOnCancel(JNIEnv*, jobject)
{
    engine::log("%s", __func__);
}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeVersionDownloadError(JNIEnv*, jobject)
{
    engine::log("%s", __func__);
}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeVersionDownloadEnd(JNIEnv*, jobject)
{
    engine::log("%s", __func__);
}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSetVersion(JNIEnv*, jobject)
{
    engine::log("%s", __func__);
}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSetMd5(JNIEnv*, jobject)
{
    engine::log("%s", __func__);
}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeGameEnd(JNIEnv*, jobject)
{
    engine::log("%s", __func__);
}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSetMemoryUsed(JNIEnv*, jobject)
{
    engine::log("%s", __func__);
}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeInitGameEnd(JNIEnv*, jobject)
{
    engine::log("%s", __func__);
}

// Empty, yet still exported: a Java native method without a matching symbol throws
// UnsatisfiedLinkError when it is called.
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeUnzipBegin(JNIEnv*, jobject) {}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeUnzipError(JNIEnv*, jobject) {}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSdkLoginComplete(JNIEnv*, jobject) {}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSetMobileInfo(JNIEnv*, jobject) {}

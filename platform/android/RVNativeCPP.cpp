#include "platform/android/RVNativeCPP.h"

#include "engine/base/Log.h"
#include "engine/jni/JniHelper.h"
#include "platform/android/MyUtils.h"
#include "platform/android/NativeEvents.h"

using engine::JniHelper;

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*)
{
    JniHelper::setJavaVM(vm);
    // Threads attached later from native code must still find the application's classes.
    JniHelper::setClassLoaderFrom("com/qelt/gx5730/RVNativeCPP");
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
    postNativeEvent(NativeEvent::RecordMIC, level);
}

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

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeUnzipBegin(JNIEnv*, jobject) {}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeUnzipError(JNIEnv*, jobject) {}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSdkLoginComplete(JNIEnv*, jobject) {}

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSetMobileInfo(JNIEnv*, jobject) {}

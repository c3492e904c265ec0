#pragma once
// The functions the Java side calls (native methods of com/qelt/gx5730/RVNativeCPP): storage
// paths, extraction, voice playback and microphone events, and calls into the scripts.

#include <jni.h>

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved);

JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSetSDCardPath(JNIEnv* env, jobject, jstring path);
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSetSDCardFreeSize(JNIEnv* env, jobject, jint size);
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSetAppDataPath(JNIEnv* env, jobject, jstring path);
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSetAppDataFreeSize(JNIEnv* env, jobject, jint size);
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSetAssetsPath(JNIEnv* env, jobject, jstring path);

// Manager events: handed to the main thread (see NativeEvents.h).
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeUnzipEnd(JNIEnv* env, jobject);
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativePlayMediaEnd(JNIEnv* env, jobject);
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeRecordMIC(JNIEnv* env, jobject, jint level);

// Calls into the scripts. They run on the main thread; a call from another thread is queued for
// the main thread and returns 0.
// Calls the script function with that handle with the text; a handle below 1 does nothing and returns 1.
JNIEXPORT jint JNICALL Java_com_qelt_gx5730_RVNativeCPP_callLuaFunctionWithString(JNIEnv* env, jobject, jint handle,
                                                                                  jstring text);
JNIEXPORT jint JNICALL Java_com_qelt_gx5730_RVNativeCPP_callLuaGlobalFunctionWithString(JNIEnv* env, jobject,
                                                                                        jstring name, jstring text);
// Add or drop a Java-side retain count of a handle; both return the count afterwards.
JNIEXPORT jint JNICALL Java_com_qelt_gx5730_RVNativeCPP_retainLuaFunction(JNIEnv* env, jobject, jint handle);
JNIEXPORT jint JNICALL Java_com_qelt_gx5730_RVNativeCPP_releaseLuaFunction(JNIEnv* env, jobject, jint handle);

// Reports the Java side sends that this side does not act on: each logs its own name.
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeUpdateOnProgress(JNIEnv* env, jobject);
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeUpdateOnError(JNIEnv* env, jobject);
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeUpdateOnSuccess(JNIEnv* env, jobject);
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeUpdateOnCancel(JNIEnv* env, jobject);
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeVersionDownloadError(JNIEnv* env, jobject);
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeVersionDownloadEnd(JNIEnv* env, jobject);
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSetVersion(JNIEnv* env, jobject);
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSetMd5(JNIEnv* env, jobject);
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeGameEnd(JNIEnv* env, jobject);
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSetMemoryUsed(JNIEnv* env, jobject);
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeInitGameEnd(JNIEnv* env, jobject);

// Reports that change nothing here.
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeUnzipBegin(JNIEnv* env, jobject);
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeUnzipError(JNIEnv* env, jobject);
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSdkLoginComplete(JNIEnv* env, jobject);
JNIEXPORT void JNICALL Java_com_qelt_gx5730_RVNativeCPP_nativeSetMobileInfo(JNIEnv* env, jobject);

} // extern "C"

/*
 * Gives the Java native method a symbol to bind to.
 */
#include "engine/jni/EngineHelper.h"

JNIEXPORT void JNICALL Java_gamecore_engine_EngineHelper_nativeNetDialogResult(JNIEnv*, jobject) {}

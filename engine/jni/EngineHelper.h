#pragma once
// Natives of the engine's own Java helper class (gamecore.engine.EngineHelper).

#include <jni.h>

extern "C" {
// The answer to a network-settings dialog: nothing on this side acts on it.
JNIEXPORT void JNICALL Java_gamecore_engine_EngineHelper_nativeNetDialogResult(JNIEnv* env, jobject);
}

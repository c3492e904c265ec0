/*
 * Forwards each account SDK call to the static Java method of the same base name, fire and forget:
 * no result comes back.
 */
#include "platform/android/RVSdkUtil.h"

#include "engine/jni/JniHelper.h"

namespace {

constexpr const char* kClass = "com/qelt/gx5730/RVSdkUtil";

void forward(const char* method) { engine::JniHelper::callStaticVoidMethod(kClass, method, "()V"); }

} // namespace

void sdkLoginJNI() { forward("sdkLogin"); }
void sdkCleanJNI() { forward("sdkClean"); }
void sdkLoginServerLogJNI() { forward("sdkLoginServerLog"); }
void sdkActivityOpenLogJNI() { forward("sdkActivityOpenLog"); }
void sdkActivityBeforeLoginLogJNI() { forward("sdkActivityBeforeLoginLog"); }
void sdkSetServerIdJNI(int serverId)
{
    // Bypasses forward(), whose fixed "()V" signature has no place for the int.
    engine::JniHelper::callStaticVoidMethod(kClass, "sdkSetServerId", "(I)V", serverId);
}
void sdkShowAssistantJNI() { forward("sdkShowAssistant"); }

#pragma once
// Native calls forwarded to the publisher's account SDK (static methods of com/qelt/gx5730/RVSdkUtil).

void sdkLoginJNI();
void sdkCleanJNI();
void sdkLoginServerLogJNI();
void sdkActivityOpenLogJNI();
void sdkActivityBeforeLoginLogJNI();
void sdkSetServerIdJNI(int serverId);
void sdkShowAssistantJNI();

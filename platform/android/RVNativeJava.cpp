/*
 * Passes native calls to static methods of one Java class through JniHelper, naming each target by
 * its method name and JNI signature. The media, file and storage functions first ask
 * desktopServices(), which yields a host object only while no Java VM is attached; if there is
 * one, it answers and the Java call is skipped. The other functions go straight to JniHelper. No
 * state is kept here, so the order of calls matters only to the side that answers them.
 */
#include "platform/android/RVNativeJava.h"

#include "engine/jni/JniHelper.h"
#include "platform/android/DeviceServices.h"

using engine::JniHelper;

namespace {

// JNI class names are written with slashes, not dots, and must match the Java package and class
// exactly.
constexpr const char* kClass = "com/qelt/gx5730/RVNativeJava";

// The host's device services, asked only while no Java VM is attached.
DeviceServices* desktopServices() { return JniHelper::getJavaVM() ? nullptr : getDeviceServices(); }

// The signature is plain text, so the compiler cannot check it against args.
// "(Ljava/lang/String;)V" stands for one string argument and no result; count, order and types
// have to agree with both args and the Java method.
template <typename... Args>
void callVoid(const char* method, const char* signature, const Args&... args)
{
    JniHelper::callStaticVoidMethod(kClass, method, signature, args...);
}

// The signature has to end in I, the JNI code for an int result.
template <typename... Args>
int callInt(const char* method, const char* signature, const Args&... args)
{
    return JniHelper::callStaticIntMethod(kClass, method, signature, args...);
}

// The signature has to end in Ljava/lang/String; because the result is read as a Java string.
template <typename... Args>
std::string callString(const char* method, const char* signature, const Args&... args)
{
    return JniHelper::callStaticStringMethod(kClass, method, signature, args...);
}

} // namespace

void CancelRecordJni() { callVoid("cancel_record", "()V"); }

void StopMeidaJNI()
{
    // Returning the void call leaves the function here, so the host and the Java side never both
    // act on one request.
    if (auto* device = desktopServices())
        return device->stopMedia();
    callVoid("stop_media", "()V");
}

// Nothing is returned on either path, so the caller does not learn whether a file was removed.
void DeleteFileJNI(const std::string& path)
{
    if (auto* device = desktopServices())
        return device->deleteFile(path);
    callVoid("delete_file", "(Ljava/lang/String;)V", path);
}

void UnzipSelectedFileJni(const std::string& packagePath, const std::string& folder, const std::string& prefix)
{
    if (auto* device = desktopServices())
        return device->unzipSelectedFile(packagePath, folder, prefix);
    // The three strings match the three String entries of the signature by position; swapping two
    // would still compile.
    callVoid("unzipSelectedFile", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", packagePath, folder,
             prefix);
}

void StartRecordJNI() { callVoid("start_record", "()V"); }
void DelCurRecordFileJNI() { callVoid("del_cur_recordfile", "()V"); }
void DelAllRecordFileJNI() { callVoid("delete_RecordFiles", "()V"); }
std::string StopRecordJNI() { return callString("stop_record", "()Ljava/lang/String;"); }
std::string GetMemoryUsedJNI() { return callString("getMemUsed", "()Ljava/lang/String;"); }

void PlayMeidaJNI(const std::string& path)
{
    if (auto* device = desktopServices())
        return device->playMedia(path);
    callVoid("play_media", "(Ljava/lang/String;)V", path);
}

bool IsPlayingMeidaJNI()
{
    if (auto* device = desktopServices())
        return device->isPlayingMedia();
    return JniHelper::callStaticBooleanMethod(kClass, "isPlaying_media", "()Z");
}

int GetVoiceDurationJni(const std::string& path) { return callInt("getVoiceDuration", "(Ljava/lang/String;)I", path); }
// The field number goes to Java unchanged; its meaning is set there.
int GetSysCalendarElementJni(int field) { return callInt("getSysCalendarElement", "(I)I", field); }
std::string GetSysDateAndTimeJni() { return callString("getSysDateAndTime", "()Ljava/lang/String;"); }

std::string getSDPathJni()
{
    if (auto* device = desktopServices())
        return device->sdPath();
    return callString("getSDPath", "()Ljava/lang/String;");
}

int getSDMemSizeJni()
{
    if (auto* device = desktopServices())
        return device->sdMemSize();
    return callInt("getSDMemSize", "()I");
}

std::string getRomPathJni()
{
    if (auto* device = desktopServices())
        return device->romPath();
    return callString("getRomPath", "()Ljava/lang/String;");
}

int getRomSizeJni()
{
    if (auto* device = desktopServices())
        return device->romSize();
    return callInt("getRomSize", "()I");
}

void StartUpdateJni(const std::string& a, const std::string& b)
{
    callVoid("start_update", "(Ljava/lang/String;Ljava/lang/String;)V", a, b);
}
void CancelUpdateJni() { callVoid("cancel_update", "()V"); }
// The Java method behind this one is check_version, so renaming either side means changing this
// string too.
void DownloadVersionJni(const std::string& a, const std::string& b)
{
    callVoid("check_version", "(Ljava/lang/String;Ljava/lang/String;)V", a, b);
}
void InitGameJni() { callVoid("initGame", "()V"); }
// The progress and error callbacks in RVNativeCPP.h carry no values, so the numbers are read
// through these getters.
int getDownloadStateJni() { return callInt("getDownloadState", "()I"); }
int getDownloadPercentJni() { return callInt("getDownloadPercent", "()I"); }
int getDownloadErrorCodeJni() { return callInt("getDownloadErrorCode", "()I"); }
int getUnzipState() { return callInt("getUnzipState", "()I"); }
void unzipFileJni(const std::string& a, const std::string& b)
{
    callVoid("unzipFile", "(Ljava/lang/String;Ljava/lang/String;)V", a, b);
}
void reTryUpdateJni() { callVoid("reTryUpdate", "()V"); }
void restartGameJni() { callVoid("restartGame", "()V"); }
void openUrlByBrowserJni(const std::string& url) { callVoid("openUrlByBrowser", "(Ljava/lang/String;)V", url); }
void setMobileInfoJni() { callVoid("setMobileInfo", "()V"); }
bool checkUrlJNI(const std::string& url)
{
    return JniHelper::callStaticBooleanMethod(kClass, "checkUrl", "(Ljava/lang/String;)Z", url);
}
// The signature ends in V, so no checksum comes back from this call.
void getUpdateZipMd5Jni(const std::string& a, const std::string& b)
{
    callVoid("getMd5", "(Ljava/lang/String;Ljava/lang/String;)V", a, b);
}

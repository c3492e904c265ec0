#pragma once
// The seam to the Java virtual machine: thread attachment, static method look-up, string
// conversion and local-reference clean-up for native code that calls Java.

#include <jni.h>

#include <string>
#include <vector>

namespace engine {

struct JniMethodInfo {
    JNIEnv* env = nullptr;
    jclass classID = nullptr; // a local reference, deleted by the caller
    jmethodID methodID = nullptr;
};

class JniHelper {
public:
    // Null detaches the helper from any machine (every call then finds nothing).
    static void setJavaVM(JavaVM* vm);
    static JavaVM* getJavaVM();
    // The calling thread's environment; a thread unknown to the machine is attached on first use
    // and detached when it ends. Null when no machine is set or attaching fails.
    static JNIEnv* getEnv();
    // Makes later class look-ups go through the class loader of this class, so that threads
    // attached from native code find the application's classes. Call it on a Java thread.
    static bool setClassLoaderFrom(const char* className);

    // Finds a static method; logs and returns false (no reference left behind) when the machine,
    // the class or the method is missing.
    static bool getStaticMethodInfo(JniMethodInfo& info, const char* className, const char* methodName,
                                    const char* signature);

    // Java strings are UTF-16; native strings are UTF-8 (invalid bytes become U+FFFD).
    static std::string jstring2string(JNIEnv* env, jstring text);
    static jstring newJString(JNIEnv* env, const std::string& text);

    // Static calls with native arguments (std::string, int, bool). Each returns the empty result
    // (0, false, "") when the method cannot be found or throws.
    template <typename... Args>
    static void callStaticVoidMethod(const char* className, const char* methodName, const char* signature,
                                     const Args&... args);
    template <typename... Args>
    static int callStaticIntMethod(const char* className, const char* methodName, const char* signature,
                                   const Args&... args);
    template <typename... Args>
    static bool callStaticBooleanMethod(const char* className, const char* methodName, const char* signature,
                                        const Args&... args);
    template <typename... Args>
    static std::string callStaticStringMethod(const char* className, const char* methodName, const char* signature,
                                              const Args&... args);
};

// One static call in progress: the method look-up, the Java arguments it made and their
// clean-up, and the check for an exception the call left pending.
class JniStaticCall {
public:
    JniStaticCall(const char* className, const char* methodName, const char* signature);
    ~JniStaticCall();
    JniStaticCall(const JniStaticCall&) = delete;
    JniStaticCall& operator=(const JniStaticCall&) = delete;

    explicit operator bool() const { return _info.methodID != nullptr; }
    JNIEnv* env() const { return _info.env; }
    jclass classID() const { return _info.classID; }
    jmethodID methodID() const { return _info.methodID; }

    jstring arg(const std::string& text) { return keep(JniHelper::newJString(_info.env, text)); }
    jstring arg(const char* text) { return arg(std::string(text ? text : "")); }
    jint arg(int value) const { return value; }
    jboolean arg(bool value) const { return value ? JNI_TRUE : JNI_FALSE; }
    template <typename T>
    T keep(T localRef)
    {
        if (localRef)
            _localRefs.push_back(localRef);
        return localRef;
    }
    // False (logged, cleared) when the call threw.
    bool succeeded();

private:
    JniMethodInfo _info;
    const char* _className;
    const char* _methodName;
    std::vector<jobject> _localRefs;
};

template <typename... Args>
void JniHelper::callStaticVoidMethod(const char* className, const char* methodName, const char* signature,
                                     const Args&... args)
{
    JniStaticCall call(className, methodName, signature);
    if (!call)
        return;
    call.env()->CallStaticVoidMethod(call.classID(), call.methodID(), call.arg(args)...);
    call.succeeded();
}

template <typename... Args>
int JniHelper::callStaticIntMethod(const char* className, const char* methodName, const char* signature,
                                   const Args&... args)
{
    JniStaticCall call(className, methodName, signature);
    if (!call)
        return 0;
    const jint result = call.env()->CallStaticIntMethod(call.classID(), call.methodID(), call.arg(args)...);
    return call.succeeded() ? result : 0;
}

template <typename... Args>
bool JniHelper::callStaticBooleanMethod(const char* className, const char* methodName, const char* signature,
                                        const Args&... args)
{
    JniStaticCall call(className, methodName, signature);
    if (!call)
        return false;
    const jboolean result = call.env()->CallStaticBooleanMethod(call.classID(), call.methodID(), call.arg(args)...);
    return call.succeeded() && result == JNI_TRUE;
}

template <typename... Args>
std::string JniHelper::callStaticStringMethod(const char* className, const char* methodName, const char* signature,
                                              const Args&... args)
{
    JniStaticCall call(className, methodName, signature);
    if (!call)
        return {};
    auto text = call.keep(static_cast<jstring>(
        call.env()->CallStaticObjectMethod(call.classID(), call.methodID(), call.arg(args)...)));
    if (!call.succeeded() || !text)
        return {};
    return JniHelper::jstring2string(call.env(), text);
}

} // namespace engine

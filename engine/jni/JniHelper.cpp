/*
 * Connects native threads to the Java VM and prepares static calls into it. getEnv supplies the
 * calling thread's environment, getStaticMethodInfo uses it with findClass to resolve a class and
 * method, and JniStaticCall holds the local references of one call until it is destroyed. The VM
 * pointer is atomic, while the cached class loader and its method change together under one mutex.
 * setJavaVM has to come first, then setClassLoaderFrom if look-ups are to go through the
 * application's loader.
 */
#include "engine/jni/JniHelper.h"

#include "engine/base/Log.h"

#include <atomic>
#include <mutex>

namespace engine {

namespace {

std::atomic<JavaVM*> g_vm{nullptr};

// The cached class loader (a global reference) and its loadClass method.
std::mutex g_loaderMutex;
jobject g_classLoader = nullptr;
jmethodID g_loadClass = nullptr;

// Detaches a thread that getEnv attached, when the thread ends.
struct ThreadAttachment {
    JavaVM* vm = nullptr;
    ~ThreadAttachment()
    {
        // A thread attached to a VM that has since been replaced or cleared is not detached, so no
        // call goes through the old pointer.
        if (vm && vm == g_vm.load())
            vm->DetachCurrentThread();
    }
};
thread_local ThreadAttachment t_attachment;

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i], advancing i; malformed input gives U+FFFD.
char32_t decodeUtf8(const std::string& text, size_t& i)
{
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80)
        return lead;
    int extra = 0;
    char32_t code = 0, minimum = 0;
    // The lead byte gives the number of continuation bytes, the top bits of the code and the
    // smallest code that needs this length. E2 82 AC gives extra 2 and code 0x2, which grows to
    // 0x82 and then 0x20AC.
    if ((lead & 0xE0) == 0xC0) { extra = 1; code = lead & 0x1F; minimum = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; code = lead & 0x0F; minimum = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; code = lead & 0x07; minimum = 0x10000; }
    else return kReplacement;
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so decoding resumes at it and an ASCII character
        // after a cut-off sequence survives.
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return kReplacement;
        code = (code << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    // Rejects overlong forms such as C0 80 (code 0, below the minimum 0x80), values past the
    // Unicode range and lone surrogates.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return kReplacement;
    return code;
}

void appendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Clears a pending exception of a failed look-up (FindClass and GetStaticMethodID throw).
void clearLookupException(JNIEnv* env)
{
    if (env->ExceptionCheck())
        env->ExceptionClear();
}

jclass findClass(JNIEnv* env, const char* className)
{
    {
        // Held through the Java call, so that setJavaVM or setClassLoaderFrom cannot delete the
        // loader while it is in use.
        std::lock_guard lock(g_loaderMutex);
        if (g_classLoader) {
            std::string dotted = className;
            // loadClass expects dots where FindClass expects slashes: "a/b/C" becomes "a.b.C".
            for (char& c : dotted)
                if (c == '/')
                    c = '.';
            jstring name = JniHelper::newJString(env, dotted);
            auto found = static_cast<jclass>(env->CallObjectMethod(g_classLoader, g_loadClass, name));
            env->DeleteLocalRef(name);
            clearLookupException(env);
            return found;
        }
    }
    jclass found = env->FindClass(className);
    clearLookupException(env);
    return found;
}

// The class loader of a class (a local reference), or null.
jobject classLoaderOf(JNIEnv* env, jclass cls)
{
    // The object asked here is the Class itself, so this yields java.lang.Class, which declares
    // getClassLoader.
    jclass classClass = env->GetObjectClass(cls);
    jmethodID getClassLoader = env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
    jobject loader = getClassLoader ? env->CallObjectMethod(cls, getClassLoader) : nullptr;
    clearLookupException(env);
    env->DeleteLocalRef(classClass);
    return loader;
}

jmethodID loadClassMethod(JNIEnv* env, jobject loader)
{
    jclass loaderClass = env->GetObjectClass(loader);
    jmethodID loadClass = env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    clearLookupException(env);
    env->DeleteLocalRef(loaderClass);
    return loadClass;
}

} // namespace

void JniHelper::setJavaVM(JavaVM* vm)
{
    std::lock_guard lock(g_loaderMutex);
    JavaVM* previous = g_vm.exchange(vm);
    // Setting the same VM again keeps the cached loader; another VM or null drops it.
    if (previous != vm && g_classLoader) {
        // The old machine's global reference cannot be released through a new one.
        JNIEnv* env = nullptr;
        if (previous && previous->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK)
            env->DeleteGlobalRef(g_classLoader);
        g_classLoader = nullptr;
        g_loadClass = nullptr;
    }
}

JavaVM* JniHelper::getJavaVM() { return g_vm.load(); }

JNIEnv* JniHelper::getEnv()
{
    JavaVM* vm = g_vm.load();
    if (!vm)
        return nullptr;
    JNIEnv* env = nullptr;
    const jint state = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (state == JNI_OK)
        return env;
    if (state != JNI_EDETACHED) {
        log("<JniHelper>GetEnv failed: %d", static_cast<int>(state));
        return nullptr;
    }
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
        log("<JniHelper>cannot attach the thread to the Java VM");
        return nullptr;
    }
    // Only threads attached here are marked, so a thread that Java created is not detached by
    // t_attachment.
    t_attachment.vm = vm;
    return env;
}

bool JniHelper::setClassLoaderFrom(const char* className)
{
    JNIEnv* env = getEnv();
    if (!env)
        return false;
    // Calls FindClass directly and not findClass, so that the look-up does not depend on a loader
    // cached earlier.
    jclass cls = env->FindClass(className);
    clearLookupException(env);
    jobject loader = cls ? classLoaderOf(env, cls) : nullptr;
    jmethodID loadClass = loader ? loadClassMethod(env, loader) : nullptr;
    if (loadClass) {
        std::lock_guard lock(g_loaderMutex);
        if (g_classLoader)
            env->DeleteGlobalRef(g_classLoader);
        // A global reference is needed because the local one belongs to this thread and is deleted
        // below.
        g_classLoader = env->NewGlobalRef(loader);
        g_loadClass = loadClass;
    } else {
        log("<JniHelper>no class loader for %s", className);
    }
    if (loader)
        env->DeleteLocalRef(loader);
    if (cls)
        env->DeleteLocalRef(cls);
    return loadClass != nullptr;
}

bool JniHelper::getStaticMethodInfo(JniMethodInfo& info, const char* className, const char* methodName,
                                    const char* signature)
{
    // Reset first, so a failed look-up leaves methodID null, which is what JniStaticCall's bool
    // conversion tests.
    info = {};
    JNIEnv* env = getEnv();
    if (!env)
        return false;
    jclass cls = findClass(env, className);
    if (!cls) {
        log("<JniHelper>class %s not found", className);
        return false;
    }
    jmethodID method = env->GetStaticMethodID(cls, methodName, signature);
    clearLookupException(env);
    if (!method) {
        log("<JniHelper>static method %s.%s%s not found", className, methodName, signature);
        env->DeleteLocalRef(cls);
        return false;
    }
    info = {env, cls, method};
    return true;
}

std::string JniHelper::jstring2string(JNIEnv* env, jstring text)
{
    if (!env || !text)
        return {};
    const jsize length = env->GetStringLength(text);
    std::u16string units(static_cast<size_t>(length), u'\0');
    // Reads UTF-16 units because JNI's own UTF functions use a modified UTF-8, which encodes NUL
    // and characters above U+FFFF differently.
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t code = units[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair and steps over its second unit: D83D DE00 gives 0x10000 +
            // (0x3D << 10) + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // An unpaired surrogate has no valid UTF-8 form.
            code = kReplacement;
        }
        appendUtf8(out, code);
    }
    return out;
}

jstring JniHelper::newJString(JNIEnv* env, const std::string& text)
{
    if (!env)
        return nullptr;
    std::u16string units;
    units.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char32_t code = decodeUtf8(text, i);
        if (code >= 0x10000) {
            // The reverse of the joining in jstring2string: 0x1F600 less 0x10000 is 0xF600, whose
            // upper bits 0x3D give D83D and whose low ten bits 0x200 give DE00.
            units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
    }
    return env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

// Only the pointers to the names are stored for the log message, so both strings must outlive this
// object.
JniStaticCall::JniStaticCall(const char* className, const char* methodName, const char* signature)
    : _className(className), _methodName(methodName)
{
    // The class reference joins the clean-up list at once. A failed look-up keeps nothing, so the
    // destructor then makes no use of the null env.
    if (JniHelper::getStaticMethodInfo(_info, className, methodName, signature))
        keep(_info.classID);
}

JniStaticCall::~JniStaticCall()
{
    // A thread attached from native code has no Java frame whose return would free local
    // references, so they would pile up until it detaches.
    for (jobject ref : _localRefs)
        _info.env->DeleteLocalRef(ref);
}

// Call this right after the Java call and only when the look-up succeeded, since it uses env
// unchecked. Most JNI functions must not be called while an exception is pending, so it is cleared
// here.
bool JniStaticCall::succeeded()
{
    if (!_info.env->ExceptionCheck())
        return true;
    _info.env->ExceptionClear();
    log("<JniHelper>%s.%s threw an exception", _className, _methodName);
    return false;
}

} // namespace engine

/*
 * Runs a real Java VM inside the test process and connects Java classes to the C functions the
 * process exports. A test first gets the machine from startJvm, which keeps it with its class
 * folder in two file-level variables, so later calls for the same folder share it. With a JNIEnv
 * from that machine, registerExports asks a Java helper class for a class's native methods, looks
 * each one up by its mangled symbol and registers the addresses found.
 */
#include "JvmFixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <sstream>

namespace jvmtest {

namespace {

JavaVM* g_vm = nullptr;
std::string g_folder;

// Slashes turn into underscores, so a real underscore needs the escape "_1" to stay distinct:
// "test/My_Class" becomes "test_My_1Class". Other characters pass through unchanged.
std::string mangle(const std::string& name)
{
    std::string out;
    for (char c : name) {
        if (c == '/')
            out += '_';
        else if (c == '_')
            out += "_1";
        else
            out += c;
    }
    return out;
}

} // namespace

JavaVM* startJvm(const std::string& classFolder, std::string& skipReason)
{
#if defined(GC_LIBJVM) && defined(GC_JAVA_CLASSES_DIR)
    if (g_vm) {
        if (g_folder == classFolder)
            return g_vm;
        skipReason = "this process already runs a Java VM on other classes: run the test on its own";
        return nullptr;
    }
#if defined(__SANITIZE_ADDRESS__)
    // The leak checker cannot stop the Java VM's threads at exit (it crashes on their guard
    // pages), so it runs now, before the VM starts, and not again.
    __lsan_do_leak_check();
#endif
    void* libjvm = dlopen(GC_LIBJVM, RTLD_NOW | RTLD_GLOBAL);
    if (!libjvm) {
        skipReason = std::string("cannot load the Java VM: ") + dlerror();
        return nullptr;
    }
    using CreateJavaVM = jint (*)(JavaVM**, void**, void*);
    auto create = reinterpret_cast<CreateJavaVM>(dlsym(libjvm, "JNI_CreateJavaVM"));
    // The VM options hold bare pointers into this string, so it has to stay alive and unchanged
    // until the create call returns.
    std::string classPath = std::string("-Djava.class.path=") + GC_JAVA_CLASSES_DIR + "/" + classFolder;
    JavaVMOption options[] = {{classPath.data(), nullptr}, {const_cast<char*>("-Xrs"), nullptr},
                              {const_cast<char*>("-XX:-UsePerfData"), nullptr}};
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = sizeof options / sizeof options[0];
    args.options = options;
    JNIEnv* env = nullptr;
    if (!create || create(&g_vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        // With g_vm null again, a later call tries a new start instead of taking the early return
        // above.
        g_vm = nullptr;
        skipReason = "JNI_CreateJavaVM failed";
        return nullptr;
    }
    g_folder = classFolder;
    return g_vm;
#else
    (void)classFolder;
    skipReason = "no JDK was found when the tests were built";
    return nullptr;
#endif
}

void registerExports(JNIEnv* env, const char* className)
{
    jclass table = env->FindClass("gamecore/test/NativeTable");
    ASSERT_NE(table, nullptr);
    jmethodID of = env->GetStaticMethodID(table, "of", "(Ljava/lang/String;)[Ljava/lang/String;");
    // FindClass takes slashes while the Java helper gets the dotted form: "a/b/C" is passed as
    // "a.b.C".
    std::string dotted = className;
    for (char& c : dotted)
        if (c == '/')
            c = '.';
    auto list = static_cast<jobjectArray>(env->CallStaticObjectMethod(table, of, env->NewStringUTF(dotted.c_str())));
    ASSERT_FALSE(env->ExceptionCheck());
    ASSERT_NE(list, nullptr);

    std::vector<std::string> names, signatures;
    for (jsize i = 0; i < env->GetArrayLength(list); ++i) {
        auto entry = static_cast<jstring>(env->GetObjectArrayElement(list, i));
        const char* chars = env->GetStringUTFChars(entry, nullptr);
        const std::string text = chars;
        env->ReleaseStringUTFChars(entry, chars);
        // Each entry is a name and a JNI signature parted by the first space: "add (II)I" gives
        // "add" and "(II)I".
        names.push_back(text.substr(0, text.find(' ')));
        signatures.push_back(text.substr(text.find(' ') + 1));
    }
    ASSERT_FALSE(names.empty());

    // These records only point into names and signatures, so both vectors must be complete before
    // this loop and stay untouched until RegisterNatives has run.
    std::vector<JNINativeMethod> methods;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string symbol = "Java_" + mangle(className) + "_" + mangle(names[i]);
        void* function = dlsym(RTLD_DEFAULT, symbol.c_str());
        EXPECT_NE(function, nullptr) << "no export " << symbol;
        if (function)
            methods.push_back({names[i].data(), signatures[i].data(), function});
    }
    jclass target = env->FindClass(className);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(env->RegisterNatives(target, methods.data(), static_cast<jint>(methods.size())), JNI_OK);
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

} // namespace jvmtest

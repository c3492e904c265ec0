#pragma once
// One Java VM per test process, started with the invocation API on a folder of test classes.

#include <jni.h>

#include <string>
#include <vector>

namespace jvmtest {

// The machine on the given class folder ("full" or "missing"), started on first use. Null, with
// the reason in skipReason, where no JDK was found or the process already runs another folder.
JavaVM* startJvm(const std::string& classFolder, std::string& skipReason);

// Binds every native method of the class (listed by reflection) to the exported C symbol that
// the JNI naming rule gives it; fails the test for a method without an export.
void registerExports(JNIEnv* env, const char* className);

// Lines of a recorded-calls text.
std::vector<std::string> lines(const std::string& text);

} // namespace jvmtest

#define GC_START_JVM_OR_SKIP(folder, vmVariable)                        \
    std::string skipReason_;                                            \
    JavaVM* vmVariable = jvmtest::startJvm(folder, skipReason_);        \
    if (!vmVariable)                                                    \
        GTEST_SKIP() << skipReason_

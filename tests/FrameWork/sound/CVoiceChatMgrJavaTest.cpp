/*
 * Checks inside a real Java VM that the voice manager's record, delete and media calls arrive on
 * the Java side in the right order and with full paths.
 */
#include "FrameWork/sound/CVoiceChatMgr.h"
#include "engine/jni/JniHelper.h"
#include "platform/android/JvmFixture.h"
#include "FrameWork/FW_Util/MyUtils.h"
#include "platform/android/RVNativeCPP.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> takeJavaCalls()
{
    return jvmtest::lines(engine::JniHelper::callStaticStringMethod("com/qelt/gx5730/RVNativeJava", "takeCalls",
                                                                    "()Ljava/lang/String;"));
}

TEST(CVoiceChatMgrJava, RecordAndMediaCallsReachTheJavaSide)
{
    GC_START_JVM_OR_SKIP("full", vm);
    ASSERT_EQ(JNI_OnLoad(vm, nullptr), JNI_VERSION_1_6);
    // Throws away whatever was noted before this point, so that the list below holds this test's
    // calls alone.
    takeJavaCalls();
    testsupport::TempDir storage;
    MyUtils_setSDCardPath(storage.str(), false);
    CVoiceChatMgr& voice = *CVoiceChatMgr::instance();

    voice.Cancel_Record();
    voice.DeleteVoiceFile("a.amr");
    voice.DeleteVoiceFile("../not-a-voice.amr");
    voice.Destroy();
    // The name that leads out of the record folder leaves no entry, and Destroy accounts for the
    // last two.
    EXPECT_EQ(takeJavaCalls(), (std::vector<std::string>{"cancel_record()", "delete_file(" + storage.str() + "Record/a.amr)",
                                                         "cancel_record()", "stop_media()"}));
}

} // namespace

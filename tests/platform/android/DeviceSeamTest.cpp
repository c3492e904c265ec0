/*
 * Checks the native device functions in a process where no Java machine is attached. With a
 * FakeDeviceServices installed, the calls that have a desktop counterpart must reach it and return
 * its values, while the others return empty results. With nothing installed, every function tried
 * gives an empty string, zero or false. Both tests rely on process-wide pointers, so each asserts
 * its starting state first.
 */
#include "FakeDeviceServices.h"

#include "engine/jni/JniHelper.h"
#include "platform/android/RVNativeJava.h"
#include "platform/android/RVSdkUtil.h"

#include <gtest/gtest.h>

namespace {

// Installs the fake for one test.
struct InstalledServices {
    FakeDeviceServices fake;
    InstalledServices() { setDeviceServices(&fake); }
    // Unregisters before the fake member is destroyed, so the global pointer never outlives it.
    // The second test's check for null services depends on this too.
    ~InstalledServices() { setDeviceServices(nullptr); }
};

TEST(DeviceSeam, WithoutJavaTheDeviceServicesAnswer)
{
    ASSERT_EQ(engine::JniHelper::getJavaVM(), nullptr);
    InstalledServices device;
    UnzipSelectedFileJni("/pkg", "/st/", "pack_");
    DeleteFileJNI("/st/Record/a.amr");
    PlayMeidaJNI("/st/Record/b.amr");
    EXPECT_TRUE(IsPlayingMeidaJNI());
    StopMeidaJNI();
    EXPECT_EQ(getSDPathJni(), "/home/p/storage/");
    EXPECT_EQ(getSDMemSizeJni(), 900);
    EXPECT_EQ(getRomPathJni(), "/home/p/storage/appdata/");
    EXPECT_EQ(getRomSizeJni(), 800);
    // Comparing the whole vector checks the arguments, the order and that each function asked
    // exactly once.
    EXPECT_EQ(device.fake.calls,
              (std::vector<std::string>{"unzip /pkg /st/ pack_", "delete /st/Record/a.amr", "play /st/Record/b.amr",
                                        "playing?", "stop", "sdPath", "sdMemSize", "romPath", "romSize"}));

    // what the desktop has no meaning for gives the empty result without asking it
    device.fake.calls.clear();
    CancelRecordJni();
    StartRecordJNI();
    EXPECT_EQ(StopRecordJNI(), "");
    EXPECT_EQ(GetVoiceDurationJni("/a"), 0);
    EXPECT_EQ(GetSysDateAndTimeJni(), "");
    EXPECT_EQ(getUnzipState(), 0);
    EXPECT_FALSE(checkUrlJNI("https://a"));
    sdkSetServerIdJNI(3);
    EXPECT_TRUE(device.fake.calls.empty());
}

TEST(DeviceSeam, WithNeitherJavaNorDeviceServicesEverythingIsEmpty)
{
    ASSERT_EQ(getDeviceServices(), nullptr);
    UnzipSelectedFileJni("/pkg", "/st/", "pack_");
    DeleteFileJNI("/st/x");
    PlayMeidaJNI("/st/y");
    EXPECT_FALSE(IsPlayingMeidaJNI());
    EXPECT_EQ(getSDPathJni(), "");
    EXPECT_EQ(getSDMemSizeJni(), 0);
    EXPECT_EQ(getRomPathJni(), "");
    EXPECT_EQ(getRomSizeJni(), 0);
    EXPECT_EQ(GetMemoryUsedJNI(), "");
}

} // namespace

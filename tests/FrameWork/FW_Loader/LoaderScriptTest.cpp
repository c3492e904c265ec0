/*
 * Tests the loader classes as scripts see them: that they exist, how versions pass as text, which
 * arguments may be left out, and how a launch result comes back. Script text is run through the
 * fixture, and the effects are checked by script conditions or in the storage folder.
 */
#include "LoaderFixture.h"

#include "FrameWork/FW_Loader/CVersionMgr.h"
#include "engine/base/Clock.h"

namespace {

class LoaderScript : public LoaderFixture {};

TEST_F(LoaderScript, TheModulesClassesAndMethodsAreThereUnderTheirNames)
{
    const char* classes[] = {"CHttpGetMgr", "CUpdateUtil", "CVersionMgr", "CLaunchMgr"};
    for (const char* name : classes)
        EXPECT_TRUE(holds(std::string("type(") + name + ") == 'table' and " + name + ":getInstance() ~= nil")) << name;
    EXPECT_TRUE(holds("CLaunchMgr:getInstance():isNetConnected() and CUpdateUtil:getInstance():Test()"));
}

TEST_F(LoaderScript, VersionsTravelAsTextAndLeftOutArgumentsTakeTheirDefaults)
{
    // The trailing "x" in the package version is dropped, so it reads back as 2.0.1.
    run("v = CVersionMgr:getInstance()"
        "v:SetVersion('1.2.30')"
        "v:SetApkVerion('2.0.1x')"
        "v:SetSoVersion('1.2.31')");
    EXPECT_TRUE(holds("v:GetVersion() == '1.2.30' and v:GetVersionStr() == '1.2.30'"));
    EXPECT_TRUE(holds("v:GetApkVersion() == '2.0.1' and v:GetSoVersion() == '1.2.31'"));
    // SetVersion without the save flag leaves the storage alone; with it, the file is written.
    EXPECT_FALSE(std::filesystem::exists(storage.file("version.txt")));
    run("v:SetVersion('1.2.31', true)");
    EXPECT_EQ(testsupport::readWholeFile(storage.file("version.txt")), "1.2.31#");

    run("v:SetVersionList('1.3.0|1.2.31|')");
    // 1.2.31 is the last patch of 1.2, so the step to 1.3 is the one update left, and -1 says that
    // the local version is behind the top.
    EXPECT_TRUE(holds("v:GetCurrentUpdateNum() == 1 and v:GetNextUpdateVersion(-1) == -1"));
    EXPECT_EQ(errorOf("v:SetVersion()"), "CVersionMgr:SetVersion has wrong number of arguments: 0, was expecting 1 \n");
}

TEST_F(LoaderScript, TheLaunchResultReachesAScriptFunction)
{
    // The manual clock must be in place before the check starts, so that the 51 ms below count
    // from its start.
    engine::ManualClockScope clock;
    run("result = nil "
        "CLaunchMgr:getInstance():checkAssets(CLuaFunction:create(function(state) result = state end), false)");
    engine::Clock::advanceMs(51);
    // No application runs here, so update is called by hand in place of the frame loop.
    run("CLaunchMgr:getInstance():update()");
    // A storage without packs and a package without any: nothing to install, nothing missing.
    EXPECT_TRUE(holds("result == 1"));
}

} // namespace

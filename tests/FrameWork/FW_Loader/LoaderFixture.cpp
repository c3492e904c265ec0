/*
 * Prepares and clears the shared state around each launch and update test. SetUp creates the
 * storage's assets folder and defines a script function that makes recording callbacks; recorder,
 * calls and clearCalls then work on the script table those callbacks fill.
 */
#include "LoaderFixture.h"

#include "FrameWork/FW_Loader/CHttpGetMgr.h"
#include "FrameWork/FW_Loader/CLaunchMgr.h"
#include "FrameWork/FW_Loader/CUpdateUtil.h"
#include "FrameWork/FW_Loader/CVersionMgr.h"
#include "GameRes/AssetsUpdate.h"
#include "GameRes/AssetsUtils.h"
#include "engine/base/MainThread.h"
#include "engine/network/HttpClient.h"
#include "engine/resources/FileUtils.h"
#include "FrameWork/FW_Util/MyUtils.h"

#include <filesystem>

void LoaderFixture::SetUp()
{
    ScriptFixture::SetUp();
    engine::markMainThread();
    std::filesystem::create_directories(assetsFolder());
    MyUtils_setSDCardPath(storageRoot(), true);
    // select('#', ...) also counts nil arguments, which tostring turns into text, so a call is
    // recorded with its full argument list.
    run("loaderCalls = {}"
        "function loaderRecorder(name)"
        "  return CLuaFunction:create(function(...)"
        "    local args = {}"
        "    for i = 1, select('#', ...) do args[i] = tostring(select(i, ...)) end"
        "    loaderCalls[#loaderCalls + 1] = name .. '(' .. table.concat(args, ',') .. ')'"
        "  end)"
        "end");
}

void LoaderFixture::TearDown()
{
    // The HTTP client stops first and its queued answers are drained while the managers still
    // exist. The script side goes last, after the managers that use its callbacks.
    engine::HttpClient::destroyInstance();
    engine::drainMainThreadQueue();
    CLaunchMgr::destroyInstance();
    CUpdateUtil::destroyInstance();
    CAssetsUpdate::destroyInstance();
    CVersionMgr::destroyInstance();
    CHttpGetMgr::destroyInstance();
    CAssetsUtils::destroyInstance();
    engine::FileUtils::destroyInstance();
    ScriptFixture::TearDown();
}

// The name is pasted into a quoted script string, so it must not contain a single quote or a
// backslash.
int LoaderFixture::recorder(const std::string& name) { return run("return loaderRecorder('" + name + "')"); }

std::string LoaderFixture::calls()
{
    run("loaderCallsText = table.concat(loaderCalls, ';')");
    return global("loaderCallsText");
}

void LoaderFixture::clearCalls() { run("loaderCalls = {}"); }

/*
 * Exposes updates, version checks and launch to Lua as the module loader, and teaches the binder
 * to carry M_Version values as text. Most entries bind a C++ member directly. Where scripts may
 * pass fewer arguments, a small free function taking the object first makes the short call, and
 * binder::overloads puts it under the same name as the full member. The resource classes are bound
 * by two functions from another file, which are called between the helpers here so that the class
 * order holds.
 */
#include "bindings/lua_loader.h"

#include "FrameWork/FW_Loader/CHttpGetMgr.h"
#include "FrameWork/FW_Loader/CLaunchMgr.h"
#include "FrameWork/FW_Loader/CUpdateUtil.h"
#include "FrameWork/FW_Loader/CVersionMgr.h"
#include "bindings/binder/Binder.h"
#include "bindings/lua_loader_resources.h"

// Versions reach the scripts as their "%d.%d.%d" text and are read back from text.
template <>
struct binder::Value<M_Version> {
    // Reports through its return value whether the stack slot i could be read as a string. On
    // failure out keeps the value the caller gave it, so a caller must test the result before
    // using out.
    static bool read(lua_State* L, int i, M_Version& out)
    {
        std::string text;
        if (!Value<std::string>::read(L, i, text))
            return false;
        // Success depends only on having read a string; interpreting the text is left to the
        // M_Version constructor.
        out = M_Version(text);
        return true;
    }
    // The reverse of read: a version with the parts 1, 2 and 3 reaches the script as the string
    // 1.2.3, not as an object with fields. Scripts that compare two such values compare strings,
    // so 1.10.0 sorts before 1.9.0.
    static void push(lua_State* L, const M_Version& v) { Value<std::string>::push(L, v.text()); }
};

namespace {

// The short forms of the methods whose last arguments the scripts may leave out.
void requestPhpByLuaUrl(CHttpGetMgr* mgr, const std::string& url) { mgr->RequestPhpByLua(url); }
// The scripts have no native completion to hand over: the request goes without one.
void requestPhpFromScript(CHttpGetMgr* mgr, const std::string& url) { mgr->RequestPhp(url, nullptr); }
// A pointer to a member does not carry the member's default arguments, so the one-argument call
// has to be written out in a function like this one. The default then comes from the declaration
// of SetVersion.
void setVersionUnsaved(CVersionMgr* mgr, const std::string& text) { mgr->SetVersion(text); }
void getDataPHPUrl(CVersionMgr* mgr, const std::string& url) { mgr->GetDataPHP(url); }
void getDataCDNTexts(CVersionMgr* mgr, const std::string& a, const std::string& b) { mgr->GetDataCDN(a, b); }

// RequestPhp is bound through the wrapper alone, so from scripts it takes just the URL and runs
// with a null completion. RequestPhpByLua instead offers both the URL-only call and the full
// member.
void registerHttpGetMgr(binder::Module& loader)
{
    using M = CHttpGetMgr;
    loader.cls<M>("CHttpGetMgr")
        .method("getInstance", &M::getInstance)
        .method("RequestPhp", binder::instance(&requestPhpFromScript))
        .method("RequestPhpByLua", binder::overloads(binder::instance(&requestPhpByLuaUrl), &M::RequestPhpByLua))
        .method("GetServerList", &M::GetServerList)
        .method("GetVersionList", &M::GetVersionList);
}

void registerUpdateUtil(binder::Module& loader)
{
    using M = CUpdateUtil;
    loader.cls<M>("CUpdateUtil")
        .method("getInstance", &M::getInstance)
        .method("SetUpdateFileLuaCallback", &M::SetUpdateFileLuaCallback)
        .method("startUpdateFile", &M::startUpdateFile)
        .method("destroyUpdateFile", &M::destroyUpdateFile)
        .method("checkUpdateZipMd5", &M::checkUpdateZipMd5)
        .method("GetAssetsPackMd5", &M::GetAssetsPackMd5)
        .method("HasNextBGDownload", &M::HasNextBGDownload)
        .method("GetNextBGDownloadAssetsTag", &M::GetNextBGDownloadAssetsTag)
        .method("AddBGAssetsTag", &M::AddBGAssetsTag)
        .method("GetAllBGDownloadAssetsTag", &M::GetAllBGDownloadAssetsTag)
        .method("StartUpdate", &M::StartUpdate)
        .method("getUpdateZipMd5", &M::getUpdateZipMd5)
        .method("Test", &M::Test);
}

// SetVersion, GetDataPHP and GetDataCDN each pair a short form with the full member. When one of
// these members gains a parameter without a default, its wrapper above stops compiling and must be
// updated with it.
void registerVersionMgr(binder::Module& loader)
{
    using M = CVersionMgr;
    loader.cls<M>("CVersionMgr")
        .method("getInstance", &M::getInstance)
        .method("ReadLocalVersion", &M::ReadLocalVersion)
        .method("ReadApkVersion", &M::ReadApkVersion)
        .method("CheckSoVersion", &M::CheckSoVersion)
        .method("SetVersion", binder::overloads(binder::instance(&setVersionUnsaved), &M::SetVersion))
        .method("GetVersion", &M::GetVersion)
        .method("GetVersionStr", &M::GetVersionStr)
        .method("GetApkVersion", &M::GetApkVersion)
        .method("GetSoVersion", &M::GetSoVersion)
        .method("SetApkVerion", &M::SetApkVerion)
        .method("SetSoVersion", &M::SetSoVersion)
        .method("GetDataPHP", binder::overloads(binder::instance(&getDataPHPUrl), &M::GetDataPHP))
        .method("GetDataCDN", binder::overloads(binder::instance(&getDataCDNTexts), &M::GetDataCDN))
        .method("OnGetDataComplete", &M::OnGetDataComplete)
        .method("SetVersionList", &M::SetVersionList)
        .method("GetCurrentUpdateNum", &M::GetCurrentUpdateNum)
        .method("GetNextUpdateVersion", &M::GetNextUpdateVersion);
}

void registerLaunchMgr(binder::Module& loader)
{
    using M = CLaunchMgr;
    loader.cls<M>("CLaunchMgr")
        .method("getInstance", &M::getInstance)
        .method("init", &M::init)
        .method("checkAssets", &M::checkAssets)
        .method("unzipFileEnd", &M::unzipFileEnd)
        .method("update", &M::update)
        .method("setGameBGLua", &M::setGameBGLua)
        .method("setGameEndLua", &M::setGameEndLua)
        .method("getGameEndLua", &M::getGameEndLua)
        .method("pauseGame", &M::pauseGame)
        .method("resumeGame", &M::resumeGame)
        .method("endGame", &M::endGame)
        .method("WindowCloseFunc", &M::WindowCloseFunc)
        .method("isNetConnected", &M::isNetConnected)
        .method("showNetAlert", &M::showNetAlert)
        .method("Destroy", &M::Destroy);
}

} // namespace

// Classes register in the module's fixed order: CHttpGetMgr, CUpdateUtil, CSmartResMgr,
// CAsynMgr, CVersionMgr, CLaunchMgr, CLoadMgr.
void lua_register_loader(lua_State* L)
{
    binder::Module loader(L, "loader");
    registerHttpGetMgr(loader);
    registerUpdateUtil(loader);
    // Registers CSmartResMgr and CAsynMgr, which the fixed order places between CUpdateUtil and
    // CVersionMgr.
    registerLoaderResources(loader);
    registerVersionMgr(loader);
    registerLaunchMgr(loader);
    // Kept apart from the other resource classes because CLoadMgr must come last, after the
    // version and launch classes.
    registerLoadMgr(loader);
}

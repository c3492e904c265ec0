/*
 * Puts the game's managers on top of the shared application base: starts them, steps them each
 * frame, pauses and resumes them around the background, and shuts them down. Init installs the
 * file hooks, runs the base start-up and the managers' start, and runs the launcher script last.
 * UpdateFunc lets the base call listeners and script handlers before it steps the native managers.
 * Touches are turned into world coordinates and passed to the handlers the scripts registered.
 */
#include "FrameWork/FW_FrameWork/CGameApp.h"

#include "FrameWork/FW_Effect/CAdvEffMgr.h"
#include "FrameWork/FW_Effect/CParallaxDataMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/FW_Effect/CSkeletonMgr.h"
#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_FrameWork/CLuaErrorUtil.h"
#include "FrameWork/FW_FrameWork/SmartResolution.h"
#include "FrameWork/FW_GameScene/CCamera.h"
#include "FrameWork/FW_GameScene/CGameMap.h"
#include "FrameWork/FW_Loader/CLaunchMgr.h"
#include "FrameWork/FW_Loader/CLoadMgr.h"
#include "FrameWork/FW_Loader/CSmartResMgr.h"
#include "FrameWork/battle/CConditionMgr.h"
#include "FrameWork/chara/CCharaMgr.h"
#include "FrameWork/net/CNetManager.h"
#include "FrameWork/sound/CSoundMgr.h"
#include "FrameWork/sound/CVoiceChatMgr.h"
#include "GameRes/AssetsUtils.h"
#include "FrameWork/FW_Util/LogUtil.h"
#include "bindings/ScriptModules.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/base/SingletonList.h"
#include "engine/director/Director.h"
#include "engine/events/Touch.h"
#include "engine/resources/FileUtils.h"
#include "engine/script/LuaEngine.h"

#include <cmath>

CGameApp::~CGameApp()
{
    UnregistUpdateListener(this);
    CLogUtil::purgeLogUtil();
}

bool CGameApp::Init()
{
    engine::log(">>>>>>>>>CGameApp::Init");
    // Every file read from here on (scripts included) looks in the asset packs first.
    CAssetsUtils::installFileHooks();
    // The managers below start only after the base has a view, a running scene and the script
    // modules bound.
    if (!CAppBase::Init())
        return false;
    CSoundMgr::instance();
    CLuaErrorUtil::instance()->init();
    CNetManager::Instance()->Init();
    // A launcher that is missing or fails leaves _launcherRan false, but Init still returns true.
    _launcherRan = runScript("assets/script/launcher.lua");
    return true;
}

// Returns true only when the script was found and its call did not fail. A missing script is
// logged and never reaches the Lua stack.
bool CGameApp::runScript(const char* path)
{
    const std::string fullPath = engine::FileUtils::getInstance().fullPathForFilename(path);
    if (fullPath.empty()) {
        engine::logError("<CGameApp> no script %s", path);
        return false;
    }
    engine::LuaStack* stack = engine::LuaEngine::getInstance()->getLuaStack();
    stack->executeScriptFile(fullPath);
    return !stack->lastCallFailed();
}

// Called from the base Init, so the modules are registered before launcher.lua runs.
void CGameApp::BindLua(lua_State* L) { registerScriptModules(L); }

// Every native manager once per frame, in this order.
void CGameApp::UpdateFunc(float dt)
{
    CAppBase::UpdateFunc(dt);
    CSmartResMgr::getInstance()->UpdateRes();
    CCharaMgr* charas = CCharaMgr::getInstance();
    // The role is looked up after the script handlers have run, so a role they changed is the one
    // stepped this frame. A pause skips this step only: the camera and charas->Update below still
    // run.
    if (CChara* role = charas->GetRole(); role && !charas->IsPause())
        role->Update(dt);
    CCamera::instance()->update(dt);
    charas->Update(dt);
    CNetManager::Instance()->ReceiveMsg();
    CSimpleEffMgr::getInstance()->Update(dt);
    CConditionMgr::instance()->Update(dt);
    CLaunchMgr::getInstance()->update();
    CLoadMgr::getInstance()->Update();
    CSoundMgr::instance()->Update();
    CLuaErrorUtil::instance()->update();
    CAdvEffMgr::getInstance()->Update(dt);
    CVoiceChatMgr::instance()->Update();
}

// Pauses the launcher first, then stops the animation and the sound; BGEnd has to undo each of
// these steps.
void CGameApp::BGStart()
{
    engine::log("BGStart");
    CLaunchMgr::getInstance()->pauseGame();
    engine::Director::getInstance()->stopAnimation();
    CSoundMgr::instance()->PauseAllSound();
}

void CGameApp::BGEnd()
{
    engine::log("BGEnd");
    engine::Director::getInstance()->startAnimation();
    CSoundMgr::instance()->ResumeAllSound();
    // Resumed last, once animation and sound have been started again.
    CLaunchMgr::getInstance()->resumeGame();
}

// Managers go in this order; the autorelease pool goes last.
namespace {

// The application's singletons in shut-down order (see engine/base/SingletonList.h). A manager
// takes its place by adding one line here, where it must end; nothing else lists the order.
const engine::SingletonEntry kAppSingletons[] = {
    {"SmartResolution", nullptr, [] { SmartResolution::purgeResolution(); }},
    {"CCharaMgr", nullptr, [] { CCharaMgr::getInstance()->Destroy(); }},
    // Advanced effects end their nodes' simple effects, so they go first.
    {"CAdvEffMgr", nullptr, [] { CAdvEffMgr::destroyInstance(); }},
    {"CSimpleEffMgr", nullptr, [] { CSimpleEffMgr::getInstance()->Destroy(); }},
    {"CGameMap", nullptr, [] { CGameMap::instance()->Destory(); }},
    {"CLoadMgr", nullptr, [] { CLoadMgr::getInstance()->Destroy(); }},
    {"CSoundMgr", nullptr, [] { CSoundMgr::instance()->Destroy(); }},
    {"CParallaxDataMgr", nullptr, [] { CParallaxDataMgr::destroyInstance(); }},
    {"CLayerManager", nullptr, [] { CLayerManager::instance()->Destroy(); }},
    // The skeletal-animation factory, with its script glue.
    {"CSkeletonMgr", nullptr, [] { CSkeletonMgr::destroyInstance(); }},
    {"CNetManager", nullptr, [] { CNetManager::purgeCNetManagerInstance(); }},
    {"AutoreleasePool", nullptr, [] { engine::AutoreleasePool::destroyInstance(); }},
    {"CAssetsUtils", nullptr, [] { CAssetsUtils::destroyInstance(); }},
};

} // namespace

void CGameApp::Destory()
{
    // The base step runs the end script, so it comes before the table starts taking down the
    // managers that a script may still call.
    CAppBase::Destory();
    engine::shutDownSingletons(kAppSingletons);
}

// Passes one touch to the script handlers. Only the first touch of the event is used, and an empty
// list or a null first entry calls no handler.
void CGameApp::dispatchTouch(const Touches& touches, const HandlerMap& handlers)
{
    if (touches.empty() || !touches.front())
        return;
    const engine::Vec2 view = touches.front()->getLocationInView();
    // Truncation cuts towards zero, so a view point of (10.7, -3.2) enters the camera conversion
    // as (10, -3).
    const engine::Vec2 world = CCamera::instance()->convertScreenToWorld(int(std::trunc(view.x)), int(std::trunc(view.y)));
    // Each handler gets two numbers, world x and then world y. It runs in the same walk as the
    // update handlers, so it may also register or remove handlers.
    const double arguments[] = {world.x, world.y};
    callScriptHandlers(handlers, arguments);
}

void CGameApp::touchBegan(const Touches& touches) { dispatchTouch(touches, touchBeganHandlers); }
void CGameApp::touchEnded(const Touches& touches) { dispatchTouch(touches, touchEndedHandlers); }

/*
 * Owns the hosted application and passes the platform's life-cycle events to it. InitApp has to
 * come before launching finishes, because applicationDidFinishLaunching starts only an application
 * already hosted.
 */
#include "FrameWork/FW_FrameWork/CAppFrameWork.h"

#include "FrameWork/FW_FrameWork/CAppBase.h"
#include "engine/base/Ref.h"
#include "engine/script/LuaEngine.h"

CAppFrameWork::~CAppFrameWork()
{
    // The application goes before the script engine, since its shut-down may still run a script.
    Destory();
    engine::LuaEngine::destroyInstance();
}

void CAppFrameWork::InitApp(CAppBase* app)
{
    _app = app;
    gApp = app;
}

void CAppFrameWork::Destory()
{
    if (!_app)
        return;
    _app->Destory();
    delete _app;
    _app = nullptr;
    gApp = nullptr;
}

void CAppFrameWork::initGLContextAttrs()
{
    setGLContextAttrs(engine::GLContextAttrs{8, 8, 8, 8, 24, 8});
}

bool CAppFrameWork::applicationDidFinishLaunching()
{
    if (_app)
        _app->Init();
    return true;
}

void CAppFrameWork::applicationDidEnterBackground()
{
    if (gApp)
        gApp->BGStart();
}

void CAppFrameWork::applicationWillEnterForeground()
{
    if (gApp)
        gApp->BGEnd();
}

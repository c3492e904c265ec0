#pragma once
// The engine's application for this game: hosts the one CAppBase and forwards launch,
// background and foreground to it; destroying it shuts the game down in order.

#include "engine/platform/Application.h"

class CAppBase;

class CAppFrameWork : public engine::Application {
public:
    CAppFrameWork() = default;
    ~CAppFrameWork() override;

    // Hosts the application (owned from now on) and makes it gApp.
    void InitApp(CAppBase* app);
    // Runs the hosted application's shut-down and deletes it.
    void Destory();
    CAppBase* getApp() const { return _app; }

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

private:
    CAppBase* _app = nullptr;
};

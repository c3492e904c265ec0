/*
 * Starts the game application on a headless view for tests and shuts the engine down afterwards.
 * The order matters: package path, view, then the application, which needs both when it launches.
 */
#include "AppLaunch.h"

#include "FrameWork/FW_FrameWork/CGameApp.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/resources/FileUtils.h"

namespace testsupport {

std::unique_ptr<CAppFrameWork> launchGameApp(const std::string& packageFolder, int width, int height)
{
    engine::FileUtils::getInstance().setPackagePath(packageFolder);
    engine::GLView* view = engine::GLView::createHeadless(width, height);
    if (!view)
        return nullptr;
    engine::Director::getInstance()->setOpenGLView(view);
    // Drops the creating reference once the director has been given the view.
    view->release();
    auto framework = std::make_unique<CAppFrameWork>();
    framework->InitApp(new CGameApp());
    if (!framework->applicationDidFinishLaunching())
        return nullptr;
    return framework;
}

void endEngineAfterApp()
{
    engine::Director::destroyInstance();
    engine::FileUtils::destroyInstance();
}

} // namespace testsupport

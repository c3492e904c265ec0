#include "platform/desktop/host/GameHost.h"

#include "FrameWork/FW_FrameWork/CAppFrameWork.h"
#include "FrameWork/FW_FrameWork/CGameApp.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/EngineSingletons.h"
#include "engine/events/TouchInput.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/resources/FileUtils.h"
#include "platform/desktop/host/device/DesktopDevice.h"

#include <filesystem>
#include <memory>

namespace desktop {

namespace {

constexpr int kMouseTouchId = 0;
constexpr int kScriptedTouchId = 1;

engine::GLView* createView(const Options& options)
{
    if (!options.headless) {
        if (engine::GLView* view = engine::GLView::createWindow("gameclient", options.width, options.height))
            return view;
        engine::log("<gameclient> no window could be opened; drawing headless");
    }
    return engine::GLView::createHeadless(options.width, options.height);
}

bool prepareFiles(const Options& options)
{
    auto& files = engine::FileUtils::getInstance();
    if (!files.setPackagePath(options.package)) {
        engine::log("<gameclient> cannot open the application package %s", options.package.c_str());
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(options.storage, error);
    files.setWritablePath(options.storage);
    return true;
}

// Window events and scripted taps of one frame go to the touch input and the application.
class InputPump {
public:
    InputPump(const Options& options, engine::Application& app) : _options(options), _app(app) {}

    // False when the window asked to close.
    bool beforeFrame(int frame)
    {
        std::vector<engine::WindowEvent> events;
        engine::Director::getInstance()->getOpenGLView()->pollEvents(events);
        for (const auto& e : events) {
            const engine::Vec2 p(e.x, e.y);
            switch (e.type) {
            case engine::WindowEvent::Type::MouseDown: _touches.began(kMouseTouchId, p); break;
            case engine::WindowEvent::Type::MouseMove: _touches.moved(kMouseTouchId, p); break;
            case engine::WindowEvent::Type::MouseUp: _touches.ended(kMouseTouchId, p); break;
            case engine::WindowEvent::Type::Hidden: enterBackground(); break;
            case engine::WindowEvent::Type::Shown: enterForeground(); break;
            case engine::WindowEvent::Type::Quit: return false;
            case engine::WindowEvent::Type::Resized: break;
            }
        }
        for (const ScriptedTouch& t : _options.touches) {
            if (t.frame + 1 == frame)
                _touches.ended(kScriptedTouchId, engine::Vec2(t.x, t.y));
            if (t.frame == frame)
                _touches.began(kScriptedTouchId, engine::Vec2(t.x, t.y));
        }
        return true;
    }

    void finish() { _touches.cancelAll(); }

private:
    void enterBackground()
    {
        if (_inBackground)
            return;
        _inBackground = true;
        _touches.cancelAll();
        _app.applicationDidEnterBackground();
    }
    void enterForeground()
    {
        if (!_inBackground)
            return;
        _inBackground = false;
        _app.applicationWillEnterForeground();
    }

    const Options& _options;
    engine::Application& _app;
    engine::TouchInput _touches;
    bool _inBackground = false;
};

void runFrames(const Options& options, InputPump& input)
{
    auto* director = engine::Director::getInstance();
    for (int frame = 1; options.frames == 0 || frame <= options.frames; ++frame) {
        if (!input.beforeFrame(frame) || director->isEnded())
            break;
        if (options.fast)
            director->stepFrame(float(options.dt.value_or(director->getAnimationInterval())));
        else
            director->runFrameAtInterval(options.dt ? float(*options.dt) : -1.0f);
    }
    input.finish();
}

// Everything the application made goes before the director and its view.
void shutDown(std::unique_ptr<CAppFrameWork> framework)
{
    framework.reset();
    engine::shutDownEngine();
}

} // namespace

int runGame(const Options& options)
{
    if (!prepareFiles(options))
        return 1;
    DesktopDevice device(options.storage);
    if (!device.storageReady()) {
        engine::log("<gameclient> cannot use the storage folder %s", options.storage.c_str());
        return 1;
    }
    engine::GLView* view = createView(options);
    if (!view)
        return 1;
    auto* director = engine::Director::getInstance();
    director->setOpenGLView(view);
    view->release();
    engine::GLProgramCache::getInstance()->loadDefaultGLPrograms();

    auto framework = std::make_unique<CAppFrameWork>();
    framework->InitApp(new CGameApp());
    framework->initGLContextAttrs();
    if (!options.screenshot.empty()) {
        const int frame = options.screenshotFrame > 0 ? options.screenshotFrame : std::max(options.frames, 1);
        director->captureFrameToFile(unsigned(frame), options.screenshot);
    }
    if (!framework->applicationDidFinishLaunching()) {
        shutDown(std::move(framework));
        return 1;
    }
    InputPump input(options, *framework);
    runFrames(options, input);
    shutDown(std::move(framework));
    return 0;
}

} // namespace desktop

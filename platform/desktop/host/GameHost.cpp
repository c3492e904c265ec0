#include "platform/desktop/host/GameHost.h"

#include "FrameWork/FW_FrameWork/CAppFrameWork.h"
#include "FrameWork/FW_FrameWork/CGameApp.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/EngineSingletons.h"
#include "engine/events/TouchInput.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/resources/FileUtils.h"
#include "platform/desktop/host/HostLog.h"
#include "platform/desktop/host/device/DesktopDevice.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace desktop {

namespace {

constexpr int kMouseTouchId = 0;
constexpr int kScriptedTouchId = 1;

volatile std::sig_atomic_t g_stopSignal = 0;

void onStopSignal(int signal) { g_stopSignal = signal; }

// SIGINT and SIGTERM end the run after the current frame, through the ordered shut-down.
class StopSignals {
public:
    StopSignals()
    {
        g_stopSignal = 0;
        _int = std::signal(SIGINT, &onStopSignal);
        _term = std::signal(SIGTERM, &onStopSignal);
    }
    ~StopSignals()
    {
        std::signal(SIGINT, _int);
        std::signal(SIGTERM, _term);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    void (*_int)(int) = SIG_DFL;
    void (*_term)(int) = SIG_DFL;
};

// Without this the video library falls back to an off-screen driver of its own when the named
// display cannot be opened: no window, yet not our headless drawing either.
void pinVideoDriverToTheDisplay()
{
    if (std::getenv("SDL_VIDEODRIVER"))
        return;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", wayland && *wayland ? "wayland" : "x11", 1);
}

engine::GLView* createView(const Options& options)
{
    if (!options.headless) {
        pinVideoDriverToTheDisplay();
        if (engine::GLView* view = engine::GLView::createWindow("gameclient", options.width, options.height))
            return view;
        engine::logWarning("<gameclient> no window could be opened; drawing headless");
    }
    return engine::GLView::createHeadless(options.width, options.height);
}

// The storage folder exists before anything (the log file included) is written into it.
bool prepareStorage(const Options& options)
{
    std::error_code error;
    std::filesystem::create_directories(options.storage, error);
    return std::filesystem::is_directory(options.storage, error);
}

bool prepareFiles(const Options& options)
{
    auto& files = engine::FileUtils::getInstance();
    if (!files.setPackagePath(options.package)) {
        engine::logError("<gameclient> cannot open the application package %s", options.package.c_str());
        return false;
    }
    files.setWritablePath(options.storage);
    return true;
}

// Writes the chosen frame and remembers whether that worked.
class Screenshot {
public:
    Screenshot(const Options& options) : _path(options.screenshot)
    {
        if (_path.empty())
            return;
        _frame = unsigned(options.screenshotFrame > 0 ? options.screenshotFrame : std::max(options.frames, 1));
        auto* director = engine::Director::getInstance();
        _listener = director->addFrameDrawnListener([this](unsigned frame) {
            if (frame != _frame || _drawn)
                return;
            _drawn = true;
            _written = engine::FrameCapture::captureFrame(*engine::Director::getInstance()->getOpenGLView(), _path);
        });
    }
    ~Screenshot()
    {
        if (_listener >= 0)
            engine::Director::getInstance()->removeFrameDrawnListener(_listener);
    }
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;

    // True when none was asked for or it was written; otherwise logs why not.
    bool succeeded() const
    {
        if (_path.empty() || _written)
            return true;
        if (_drawn)
            engine::logError("<gameclient> the screenshot could not be written to %s", _path.c_str());
        else
            engine::logError("<gameclient> no screenshot: the run ended before frame %u", _frame);
        return false;
    }

private:
    std::string _path;
    unsigned _frame = 0;
    int _listener = -1;
    bool _drawn = false;
    bool _written = false;
};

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
        if (g_stopSignal) {
            engine::logWarning("<gameclient> %s: shutting down", g_stopSignal == SIGINT ? "interrupted" : "terminated");
            break;
        }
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

bool windowCanOpen(const Options& options)
{
    if (!displayAvailable())
        return false;
    pinVideoDriverToTheDisplay();
    engine::GLView* view = engine::GLView::createWindow("gameclient", options.width, options.height);
    if (!view)
        return false;
    view->release();
    return true;
}

int runGame(const Options& options)
{
    if (!prepareStorage(options)) {
        engine::logError("<gameclient> cannot create the storage folder %s", options.storage.c_str());
        return kExitFailed;
    }
    const HostLog hostLog(options.storage, options.verbose);
    if (!prepareFiles(options))
        return kExitFailed;
    DesktopDevice device(options.storage);
    if (!device.storageReady()) {
        engine::logError("<gameclient> cannot use the storage folder %s", options.storage.c_str());
        return kExitFailed;
    }
    engine::GLView* view = createView(options);
    if (!view) {
        engine::logError("<gameclient> no drawing surface could be made, not even headless");
        return kExitFailed;
    }
    auto* director = engine::Director::getInstance();
    director->setOpenGLView(view);
    view->release();
    engine::GLProgramCache::getInstance()->loadDefaultGLPrograms();

    const StopSignals signals;
    auto framework = std::make_unique<CAppFrameWork>();
    auto* app = new CGameApp();
    framework->InitApp(app);
    framework->initGLContextAttrs();
    bool ok = true;
    {
        const Screenshot screenshot(options);
        framework->applicationDidFinishLaunching();
        if (app->launcherRan()) {
            InputPump input(options, *framework);
            runFrames(options, input);
        } else {
            engine::logError("<gameclient> the game did not start: its launcher script is missing or failed "
                             "(see above)");
            ok = false;
        }
        ok = screenshot.succeeded() && ok;
    }
    shutDown(std::move(framework));
    return ok ? kExitNormal : kExitFailed;
}

} // namespace desktop

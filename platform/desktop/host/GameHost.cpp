/*
 * Runs the game on a desktop from prepared options to an exit status. runGame sets up storage,
 * log, package files, device and view in that order, launches the application, and lets runFrames
 * drive it frame by frame. Before each frame InputPump delivers window events and scripted taps,
 * while Screenshots captures through a listener on the director and FrameTimes collects durations.
 * The director is the shared object they all reach, so whatever is registered with it has to be
 * gone before shutDown ends the engine.
 */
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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace desktop {

namespace {

// Separate ids keep a real mouse press and a scripted tap apart when both are down in the same
// frame.
constexpr int kMouseTouchId = 0;
constexpr int kScriptedTouchId = 1;

// A signal handler may interrupt any instruction, so it does no more than store the number in this
// type, which the language allows there. runFrames reads it between frames.
volatile std::sig_atomic_t g_stopSignal = 0;

void onStopSignal(int signal) { g_stopSignal = signal; }

// SIGINT and SIGTERM end the run after the current frame, through the ordered shut-down.
class StopSignals {
public:
    StopSignals()
    {
        // Clears a signal left from an earlier run, which would otherwise stop this one before its
        // first frame.
        g_stopSignal = 0;
        _int = std::signal(SIGINT, &onStopSignal);
        _term = std::signal(SIGTERM, &onStopSignal);
    }
    ~StopSignals()
    {
        // Puts back the handlers found at construction. A copy would restore them a second time,
        // hence the deleted copy operations.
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
    // A driver chosen by the user is left alone. Otherwise Wayland wins when both displays are
    // named, and x11 is set even when neither is, so that opening the window fails instead of
    // going off-screen.
    if (std::getenv("SDL_VIDEODRIVER"))
        return;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", wayland && *wayland ? "wayland" : "x11", 1);
}

// The caller owns the returned reference and must release it. Null means that even the headless
// view could not be made.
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
    // The error is not read here because the folder may exist already; the is_directory test
    // decides, and it also refuses a path that names a plain file.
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

// Writes the chosen frames and remembers whether that worked.
class Screenshots {
public:
    Screenshots(const Options& options) : _pattern(options.screenshot)
    {
        if (_pattern.empty())
            return;
        for (int frame : options.screenshotFrames)
            _pending.insert(unsigned(frame));
        // With no frame chosen, the last one is taken: 300 for --frames 300. An open-ended run has
        // frames 0 and no known last frame, so frame 1 is used.
        if (_pending.empty())
            _pending.insert(unsigned(std::max(options.frames, 1)));
        auto* director = engine::Director::getInstance();
        // The callback holds this, so the object must stay at its address and unregister before it
        // dies. Erasing the frame both tests whether it is wanted and marks it as done; whatever
        // remains in _pending at the end was never reached.
        _listener = director->addFrameDrawnListener([this](unsigned frame) {
            if (_pending.erase(frame) == 0)
                return;
            const std::string path = pathFor(frame);
            if (!engine::FrameCapture::captureFrame(*engine::Director::getInstance()->getOpenGLView(), path))
                _failed.push_back(path);
        });
    }
    ~Screenshots()
    {
        // -1 means no listener was added. The director must still exist here, which is why runGame
        // closes the scope of this object before shutDown.
        if (_listener >= 0)
            engine::Director::getInstance()->removeFrameDrawnListener(_listener);
    }
    Screenshots(const Screenshots&) = delete;
    Screenshots& operator=(const Screenshots&) = delete;

    // True when none was asked for or all were written; otherwise logs why not.
    bool succeeded() const
    {
        for (const std::string& path : _failed)
            engine::logError("<gameclient> the screenshot could not be written to %s", path.c_str());
        for (unsigned frame : _pending)
            engine::logError("<gameclient> no screenshot: the run ended before frame %u", frame);
        return _failed.empty() && _pending.empty();
    }

private:
    std::string pathFor(unsigned frame) const
    {
        std::string path = _pattern;
        // 7 is the length of "{frame}". Only the first occurrence is replaced: "shot-{frame}.png"
        // at frame 12 becomes "shot-12.png".
        if (const auto at = path.find("{frame}"); at != std::string::npos)
            path.replace(at, 7, std::to_string(frame));
        return path;
    }

    std::string _pattern;
    std::set<unsigned> _pending;
    std::vector<std::string> _failed;
    int _listener = -1;
};

// Frame times of the run, for the summary of an autoplayed session. Frames that wrote a
// screenshot are left out: reading the pixels back and writing the picture is not the game's.
class FrameTimes {
public:
    explicit FrameTimes(const Options& options)
        : _screenshotFrames(options.screenshotFrames.begin(), options.screenshotFrames.end())
    {
        // Repeats the default frame rule of Screenshots; the two have to change together or the
        // captured frame would be timed.
        if (!options.screenshot.empty() && _screenshotFrames.empty())
            _screenshotFrames.insert(std::max(options.frames, 1));
    }

    void add(int frame, double seconds)
    {
        if (_screenshotFrames.count(frame))
            return;
        ++_frames;
        _total += seconds;
        // Strictly greater, so of several equally slow frames the first is reported.
        if (seconds > _worst) {
            _worst = seconds;
            _worstFrame = frame;
        }
    }
    void print() const
    {
        // Times of 0.010, 0.030 and 0.020 s print an average of 20.00 ms and a worst of 30.00 ms.
        // With no timed frame the average is given as 0 instead of dividing by zero.
        std::printf("gameclient summary: %d frames timed, average %.2f ms, worst %.2f ms (frame %d)\n", _frames,
                    _frames ? _total * 1000.0 / _frames : 0.0, _worst * 1000.0, _worstFrame);
        std::fflush(stdout);
    }

private:
    std::set<int> _screenshotFrames;
    int _frames = 0;
    double _total = 0;
    double _worst = 0;
    int _worstFrame = 0;
};

// Window events and scripted taps of one frame go to the touch input and the application.
class InputPump {
public:
    // Both arguments are kept as references and have to outlive the pump.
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
            // Leaves at once: later events and the scripted taps of this frame are dropped, and
            // runFrames then cancels open touches through finish().
            case engine::WindowEvent::Type::Quit: return false;
            case engine::WindowEvent::Type::Resized: break;
            }
        }
        // A tap given as 5:10,20 begins at frame 5 and ends at frame 6 at the same point. If the
        // run stops after frame 5, finish() cancels it instead.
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
        // Repeated Hidden events reach the application once, and a Shown without a Hidden before
        // it is ignored, so the two notifications alternate.
        if (_inBackground)
            return;
        _inBackground = true;
        // Touches are cancelled before the application is told, so none is still held when it goes
        // into the background.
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

void runFrames(const Options& options, InputPump& input, FrameTimes& times)
{
    auto* director = engine::Director::getInstance();
    for (int frame = 1; options.frames == 0 || frame <= options.frames; ++frame) {
        // Events come first, so a close request or an ended director stops the run before another
        // frame is drawn.
        if (!input.beforeFrame(frame) || director->isEnded())
            break;
        if (g_stopSignal) {
            engine::logWarning("<gameclient> %s: shutting down", g_stopSignal == SIGINT ? "interrupted" : "terminated");
            break;
        }
        // Fast runs have no pacing: each step is --dt or, without it, the nominal animation
        // interval. Paced runs pass -1 when no --dt was given.
        if (options.fast)
            director->stepFrame(float(options.dt.value_or(director->getAnimationInterval())));
        else
            director->runFrameAtInterval(options.dt ? float(*options.dt) : -1.0f);
        times.add(frame, director->getLastFrameSeconds());
    }
    input.finish();
}

// Everything the application made goes before the director and its view.
void shutDown(std::unique_ptr<CAppFrameWork> framework)
{
    // Reset explicitly, because the parameter itself would be destroyed only after shutDownEngine
    // had returned.
    framework.reset();
    engine::shutDownEngine();
}

} // namespace

bool windowCanOpen(const Options& options)
{
    if (!displayAvailable())
        return false;
    // Has to come before createWindow, which would otherwise let the video library choose an
    // off-screen driver and report a window that nobody sees.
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
    // Declared before the device and the application, so it is destroyed after them and the log
    // lasts through the shut-down.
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
    // Drops the reference from createView; from here on the view is reached through the director.
    view->release();
    // Building shader programs needs a current GL context, so this follows the creation of the
    // view.
    engine::GLProgramCache::getInstance()->loadDefaultGLPrograms();

    // Lives until runGame returns, so a second interrupt during the shut-down only sets the flag
    // again and does not kill the process.
    const StopSignals signals;
    auto framework = std::make_unique<CAppFrameWork>();
    auto* app = new CGameApp();
    framework->InitApp(app);
    framework->initGLContextAttrs();
    bool ok = true;
    FrameTimes times(options);
    // Set before the launch, so that the scripts find the variable from their first line.
    if (options.autoplay)
        ::setenv("GAMECLIENT_AUTOPLAY", "1", 1);
    {
        const Screenshots screenshots(options);
        framework->applicationDidFinishLaunching();
        if (app->launcherRan()) {
            InputPump input(options, *framework);
            runFrames(options, input, times);
        } else {
            engine::logError("<gameclient> the game did not start: its launcher script is missing or failed "
                             "(see above)");
            ok = false;
        }
        // succeeded() stands first so that its messages are logged even when the launch failed;
        // with ok in front, && would skip the call.
        ok = screenshots.succeeded() && ok;
    }
    shutDown(std::move(framework));
    // Printed after the shut-down so that the summary follows whatever the closing game still
    // writes.
    if (options.autoplay)
        times.print();
    return ok ? kExitNormal : kExitFailed;
}

} // namespace desktop

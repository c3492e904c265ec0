/*
 * Drives the frames and owns what they need: scheduler, event dispatcher, renderer and action
 * manager. mainLoop or runFrameAtInterval settles the time step and passes it to stepFrame, which
 * runs queued work, updates, switches scenes, draws and drains the autorelease pool. The running
 * scene, a waiting scene and the view are each held by a reference taken here. Replacing a running
 * scene is put off to a fixed point of the frame, so a scene can ask for its own replacement while
 * it is being updated.
 */
#include "engine/director/Director.h"

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/Ref.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/scene/Scene.h"
#include "engine/text/FontAtlasCache.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace engine {

namespace {
Director* g_director = nullptr;
}

Director* Director::getInstance()
{
    if (!g_director)
        g_director = new Director();
    return g_director;
}

Director* Director::peekInstance() { return g_director; }

void Director::destroyInstance()
{
    if (!g_director)
        return;
    // Purged while g_director is still set, so a scene that calls getInstance as it exits reaches
    // this director and does not create another.
    g_director->purge();
    delete g_director;
    g_director = nullptr;
}

Director::Director()
    : _scheduler(std::make_unique<Scheduler>()), _eventDispatcher(std::make_unique<EventDispatcher>()),
      _renderer(std::make_unique<Renderer>()), _actionManager(std::make_unique<ActionManager>())
{
    // Actions advance as a scheduler entry, so pausing, which skips the scheduler, stops them too.
    _scheduler->scheduleUpdate(_actionManager.get(), Scheduler::PRIORITY_SYSTEM, false,
                               [actions = _actionManager.get()](float dt) { actions->update(dt); });
}

Director::~Director() = default;

void Director::purge()
{
    // GL calls act on the current context, so the view's is made current before anything is
    // released.
    if (_view)
        _view->makeCurrent();
    if (_runningScene) {
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
        _runningScene = nullptr;
    }
    // Checked after the running scene's exit, which may itself have queued a scene.
    if (_nextScene) {
        _nextScene->release();
        _nextScene = nullptr;
    }
    // Nodes still running actions off stage are released while the GL context lives.
    _actionManager->removeAllActions();
    _scheduler->unscheduleAll();
    _eventDispatcher->removeAllEventListeners();
    _frameDrawnListeners.clear();
    // GL objects go while their context is still alive.
    _renderer.reset();
    GLProgramCache::destroyInstance();
    FontAtlasCache::destroyInstance();
    setOpenGLView(nullptr);
}

void Director::setOpenGLView(GLView* view)
{
    if (view == _view)
        return;
    if (view) {
        view->retain();
        view->makeCurrent();
    }
    if (_view)
        _view->release();
    _view = view;
}

void Director::runWithScene(Scene* scene)
{
    if (!scene)
        return;
    if (_runningScene) {
        replaceScene(scene);
        return;
    }
    scene->retain();
    _runningScene = scene;
    scene->onEnter();
}

void Director::replaceScene(Scene* scene)
{
    if (!scene)
        return;
    if (!_runningScene) {
        runWithScene(scene);
        return;
    }
    // Retained before the waiting one is released, so asking for the same scene twice cannot
    // delete it in between. Only the latest request survives to the switch.
    scene->retain();
    if (_nextScene)
        _nextScene->release();
    _nextScene = scene;
}

void Director::switchToNextScene()
{
    if (!_nextScene)
        return;
    Scene* next = _nextScene;
    // Cleared before any callback, so a replaceScene made in onExit or onEnter waits for the next
    // switch. The reference replaceScene took passes to _runningScene, so no further retain is
    // needed.
    _nextScene = nullptr;
    if (_runningScene) {
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = next;
    _runningScene->onEnter();
}

void Director::setAnimationInterval(double seconds)
{
    if (seconds > 0)
        _animationInterval = seconds;
}

void Director::startAnimation()
{
    _animationRunning = true;
    // The time spent stopped is not a frame's worth of elapsed time.
    _hasLastFrame = false;
}

Size Director::getWinSize() const { return _view ? _view->getDesignResolutionSize() : Size::ZERO; }
Size Director::getVisibleSize() const { return _view ? _view->getVisibleSize() : Size::ZERO; }
Vec2 Director::getVisibleOrigin() const { return _view ? _view->getVisibleOrigin() : Vec2::ZERO; }

Mat4 Director::getProjection() const
{
    const Size design = getWinSize();
    return Mat4::orthographic(0, design.width, 0, design.height, -1024, 1024);
}

void Director::stepFrame(float dt)
{
    if (_ended || !_animationRunning)
        return;
    _deltaTime = dt;
    _renderer->resetStats();
    drainMainThreadQueue();
    // A paused director still runs queued functions, switches scenes and draws; only scheduled
    // updates stop.
    if (!_paused)
        _scheduler->update(dt);
    switchToNextScene();
    if (_view)
        drawScene();
    // Drained after drawing, so objects autoreleased earlier in the frame last until its end.
    AutoreleasePool::getInstance().clear();
}

void Director::drawScene()
{
    const Size frame = _view->getFrameSize();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, GLsizei(frame.width), GLsizei(frame.height));
    glClearColor(0, 0, 0, 1);
    // glClear obeys the depth mask, so a mask left off would keep the previous depths.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The design area may overflow the frame (no-border policy): the viewport then starts off
    // screen and the overflow is cropped.
    // Edges are rounded, not origin and size, so both borders land on the nearest pixel.
    const Rect viewport = _view->getViewportRect();
    // With x 10.4 and width 100.4, the edges 10.4 and 110.8 round to 10 and 111, a width of 101;
    // rounding the width alone would give 100 and end a pixel short.
    const long left = std::lround(viewport.getMinX()), bottom = std::lround(viewport.getMinY());
    glViewport(GLint(left), GLint(bottom), GLsizei(std::lround(viewport.getMaxX()) - left),
               GLsizei(std::lround(viewport.getMaxY()) - bottom));
    _renderer->setProjection(getProjection());
    _visitOrder = 0;
    if (_runningScene) {
        _renderer->beginFrame();
        _runningScene->visit(_renderer.get(), Mat4::identity(), 0);
        _renderer->endFrame();
    }
    ++_totalFrames;
    // Listeners run before the swap, while the finished frame is still in the back buffer. The
    // count is raised first, so the number they get includes this frame.
    notifyFrameDrawn();
    _view->swapBuffers();
}

void Director::mainLoop()
{
    const auto now = std::chrono::steady_clock::now();
    // The first frame, and the first after startAnimation, gets 0.
    const float dt = _hasLastFrame ? std::chrono::duration<float>(now - _lastFrame).count() : 0.0f;
    _lastFrame = now;
    _hasLastFrame = true;
    stepFrame(dt);
}

void Director::runFrameAtInterval(float fixedDt)
{
    if (_hasLastFrame) {
        const auto due = _lastFrame + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                          std::chrono::duration<double>(_animationInterval));
        // Returns at once when the due time has passed. Lost time is not made up, since the next
        // frame is timed from when this one began.
        std::this_thread::sleep_until(due);
    }
    // A negative step asks for measured time; otherwise the given step is used while the pacing
    // above still follows the real clock.
    if (fixedDt < 0) {
        mainLoop();
        return;
    }
    _lastFrame = std::chrono::steady_clock::now();
    _hasLastFrame = true;
    stepFrame(fixedDt);
}

int Director::addFrameDrawnListener(FrameDrawnListener listener)
{
    const int id = _nextListenerId++;
    (_notifyingFrameDrawn ? _addedFrameDrawnListeners : _frameDrawnListeners).emplace_back(id, std::move(listener));
    return id;
}

void Director::removeFrameDrawnListener(int id)
{
    const auto named = [id](const auto& entry) { return entry.first == id; };
    // A listener added and removed within one notification is dropped here and never called.
    std::erase_if(_addedFrameDrawnListeners, named);
    if (!_notifyingFrameDrawn) {
        std::erase_if(_frameDrawnListeners, named);
        return;
    }
    for (auto& entry : _frameDrawnListeners)
        if (named(entry))
            entry.first = kRemovedListener;
}

void Director::notifyFrameDrawn()
{
    // Listeners may remove themselves or add others while being called: a removal only marks its
    // entry and an addition waits until the walk is over, so no listener moves or goes while it
    // runs, and the walk copies nothing.
    _notifyingFrameDrawn = true;
    for (const auto& [id, listener] : _frameDrawnListeners)
        if (id != kRemovedListener)
            listener(_totalFrames);
    _notifyingFrameDrawn = false;
    std::erase_if(_frameDrawnListeners, [](const auto& entry) { return entry.first == kRemovedListener; });
    for (auto& entry : _addedFrameDrawnListeners)
        _frameDrawnListeners.push_back(std::move(entry));
    _addedFrameDrawnListeners.clear();
}

void Director::captureFrameToFile(unsigned frameNumber, const std::string& path)
{
    // The listener needs its own id to remove itself, but the id exists only once it is
    // registered; the shared int carries it in afterwards.
    auto id = std::make_shared<int>(0);
    *id = addFrameDrawnListener([this, frameNumber, path, id](unsigned frame) {
        if (frame != frameNumber || !_view)
            return;
        if (FrameCapture::captureFrame(*_view, path))
            log("<Director> frame %u written to %s", frame, path.c_str());
        removeFrameDrawnListener(*id);
    });
}

} // namespace engine

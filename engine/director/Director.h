#pragma once
// The frame loop: runs the scheduler, draws the running scene through the renderer, and owns the
// drawing view, the scene switch, pause and the end of the main loop.

#include "engine/actions/ActionManager.h"
#include "engine/base/Geometry.h"
#include "engine/base/Mat4.h"
#include "engine/director/Scheduler.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/Renderer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Scene;

class Director {
public:
    static Director* getInstance();
    // The director if it exists, without creating one (for objects that may outlive it).
    static Director* peekInstance();
    // Releases the scene, the view and the renderer's and program cache's GL objects.
    static void destroyInstance();

    // Retains the view and makes its context current. Null releases the current view.
    void setOpenGLView(GLView* view);
    GLView* getOpenGLView() const { return _view; }

    // The first scene starts at once (its onEnter runs now). With a scene already running this
    // is replaceScene.
    void runWithScene(Scene* scene);
    // The switch happens at the next frame, after the scheduler and before drawing, so the old
    // scene is never torn down inside its own callbacks.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return _runningScene; }

    // Seconds between frames of the real-time loop.
    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return _animationInterval; }
    // Stopped: frames neither update nor draw (the application is in the background).
    void stopAnimation() { _animationRunning = false; }
    void startAnimation();
    bool isAnimationRunning() const { return _animationRunning; }

    // Paused: the scheduler stands still (no updates, timers or, later, actions); drawing goes on.
    void pause() { _paused = true; }
    void resume() { _paused = false; }
    bool isPaused() const { return _paused; }

    // Ends the main loop: no frame runs afterwards.
    void end() { _ended = true; }
    bool isEnded() const { return _ended; }

    // The design size (with no view: zero).
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // Design units to the view's viewport.
    Mat4 getProjection() const;

    Scheduler* getScheduler() const { return _scheduler.get(); }
    // Runs every node's actions first in each scheduler pass, so they share its time scale and
    // pause.
    ActionManager* getActionManager() const { return _actionManager.get(); }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher.get(); }
    Renderer* getRenderer() const { return _renderer.get(); }
    // Frames drawn so far.
    unsigned getTotalFrames() const { return _totalFrames; }
    // The dt of the last frame, in seconds, before the time scale.
    float getDeltaTime() const { return _deltaTime; }

    // One deterministic frame: the main-thread queue, the scheduler with dt, the scene switch,
    // drawing (clear, visit, render, frame-drawn listeners, swap), then the autorelease pool.
    void stepFrame(float dt);
    // One frame with the real time elapsed since the previous one as dt.
    void mainLoop();
    // Sleeps the rest of the animation interval since the previous frame started, then runs one
    // frame with fixedDt (or, when it is negative, the real elapsed time).
    void runFrameAtInterval(float fixedDt = -1);

    // Called after each frame is drawn and before it is shown, with the frame's number (the first
    // frame is 1), while its pixels can still be read. Returns an id for removal.
    using FrameDrawnListener = std::function<void(unsigned frameNumber)>;
    int addFrameDrawnListener(FrameDrawnListener listener);
    void removeFrameDrawnListener(int id);
    // Writes frame number `frameNumber` as PNG to path when it is drawn.
    void captureFrameToFile(unsigned frameNumber, const std::string& path);

    // A stamp for the visit order of nodes: increases along the drawing order of one frame, so
    // touch handling can go front to back.
    uint32_t nextVisitOrder() { return ++_visitOrder; }

private:
    Director();
    ~Director();
    void switchToNextScene();
    void drawScene();
    void notifyFrameDrawn();
    void purge();

    std::unique_ptr<Scheduler> _scheduler;
    std::unique_ptr<EventDispatcher> _eventDispatcher;
    std::unique_ptr<Renderer> _renderer;
    // Declared after the scheduler: the nodes it releases when destroyed unschedule themselves.
    std::unique_ptr<ActionManager> _actionManager;
    GLView* _view = nullptr;
    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    double _animationInterval = 1.0 / 60;
    bool _animationRunning = true;
    bool _paused = false;
    bool _ended = false;
    unsigned _totalFrames = 0;
    float _deltaTime = 0;
    uint32_t _visitOrder = 0;
    std::chrono::steady_clock::time_point _lastFrame;
    bool _hasLastFrame = false;
    static constexpr int kRemovedListener = 0; // ids start at 1
    std::vector<std::pair<int, FrameDrawnListener>> _frameDrawnListeners;
    std::vector<std::pair<int, FrameDrawnListener>> _addedFrameDrawnListeners;
    bool _notifyingFrameDrawn = false;
    int _nextListenerId = 1;
};

} // namespace engine

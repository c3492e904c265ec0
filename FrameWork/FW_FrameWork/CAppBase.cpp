/*
 * Starts the application and runs its per-frame work. Init sets up the view, resolution and frame
 * rate, binds the script functions and then runs the one scene, whose update calls back into
 * UpdateFunc. UpdateFunc calls the native listeners first and the script handlers after them. Both
 * walks step by key instead of keeping an iterator, so callbacks may change the maps while they
 * run.
 */
#include "FrameWork/FW_FrameWork/CAppBase.h"

#include "FrameWork/FW_FrameWork/CAppBaseScene.h"
#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_FrameWork/SmartResolution.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/GLView.h"
#include "engine/resources/FileUtils.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptCall.h"

#include <array>
#include <cstddef>
#include <memory_resource>

CAppBase* gApp = nullptr;

namespace {

constexpr float kDesignWidth = 960;
constexpr double kFrameInterval = 1.0 / 30;

// The drawing view when the host made none: a window where one can be opened, else off-screen.
engine::GLView* createView(const std::string& name)
{
    engine::GLView* view = engine::GLView::createWindow(name, 1280, 720);
    return view ? view : engine::GLView::createHeadless(1280, 720);
}

} // namespace

CAppBase::~CAppBase() { ClearUpdateListener(); }

bool CAppBase::Init()
{
    auto* director = engine::Director::getInstance();
    if (!director->getOpenGLView()) {
        engine::GLView* view = createView(viewName);
        if (!view)
            return false;
        director->setOpenGLView(view);
        view->release();
    }
    SmartResolution::sharedResolution()->setVirtualScreenWidth(kDesignWidth);
    director->setAnimationInterval(kFrameInterval);
    BindLua(engine::LuaEngine::getInstance()->getLuaStack()->getLuaState());
    InitGameLayer();
    return true;
}

void CAppBase::InitGameLayer()
{
    auto* scene = CAppBaseScene::create();
    // This scheduling is what gets the scene's update, and through it UpdateFunc, called each
    // frame.
    scene->scheduleUpdateWithPriority(engine::Scheduler::PRIORITY_SYSTEM);
    CLayerManager::instance()->Init(scene);
    engine::Director::getInstance()->runWithScene(scene);
}

void CAppBase::Destory()
{
    // The end script is optional: an empty path means it was not found, and shut-down goes on
    // without it.
    const std::string path = engine::FileUtils::getInstance().fullPathForFilename("assets/script/end.lua");
    if (!path.empty())
        engine::LuaEngine::getInstance()->executeScriptFile(path);
    SmartResolution::purgeResolution();
}

void CAppBase::UpdateFunc(float dt)
{
    // Walk by key so a listener may (un)register listeners, itself included, while it runs.
    dispatchingListeners = true;
    for (auto it = updateListeners.begin(); it != updateListeners.end();) {
        void* owner = it->first;
        it->second->Update(dt);
        // Finds the first key after owner, whatever was added or removed meanwhile. With owners A,
        // B and C in key order, if A's Update removes B, the walk goes on to C; an owner added
        // below A waits for the next frame.
        it = updateListeners.upper_bound(owner);
    }
    // The flag drops before the clear, so a listener's destructor that unregisters another one
    // deletes it directly and does not push into the vector being emptied.
    dispatchingListeners = false;
    retiredListeners.clear();
    const double arguments[] = {dt};
    callScriptHandlers(scriptUpdateHandlers, arguments);
}

void CAppBase::callScriptHandlers(const HandlerMap& handlers, std::span<const double> arguments)
{
    // Names up to this size are kept on the stack while their handler runs (longer ones on the
    // heap), so the per-frame walk allocates nothing.
    std::array<std::byte, 256> nameBuffer;
    std::pmr::monotonic_buffer_resource nameArena(nameBuffer.data(), nameBuffer.size());
    std::pmr::string name(&nameArena);
    engine::HandlerCalls calls;
    for (auto it = handlers.begin(); it != handlers.end();) {
        // The name is copied because the handler may unregister itself, which frees the map's key
        // while upper_bound still needs it.
        name.assign(it->first);
        calls.call(it->second, int(arguments.size()), [arguments](engine::LuaStack& stack) {
            for (double argument : arguments)
                stack.pushNumber(argument);
        });
        it = handlers.upper_bound(std::string_view(name));
    }
}

void CAppBase::RegistUpdateListener(void* owner, UpdateListener* listener)
{
    if (!owner)
        return;
    // During a walk the old listener may be the one now running; going through unregistration
    // parks it, where a plain reset would delete it inside its own call.
    UnregistUpdateListener(owner);
    updateListeners[owner].reset(listener);
}

void CAppBase::UnregistUpdateListener(void* owner)
{
    // extract removes the entry without destroying the listener. Outside a walk, node deletes it
    // on leaving this scope.
    auto node = updateListeners.extract(owner);
    if (node && dispatchingListeners)
        retiredListeners.push_back(std::move(node.mapped()));
}

void CAppBase::ClearUpdateListener()
{
    // The map is emptied before the listeners are destroyed, so a destructor that calls back in
    // finds no half-cleared entries.
    auto listeners = std::move(updateListeners);
    updateListeners.clear();
    if (dispatchingListeners)
        for (auto& entry : listeners)
            retiredListeners.push_back(std::move(entry.second));
}

#pragma once
// The application base: native and script per-frame listeners, script touch handlers, and the
// start-up, background and shut-down steps every game application shares.

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct lua_State;
namespace engine {
class Touch;
}

// A native per-frame listener, owned by the application once registered.
class UpdateListener {
public:
    virtual ~UpdateListener() = default;
    virtual void Update(float dt) = 0;
};

class CAppBase {
public:
    using Touches = std::vector<engine::Touch*>;

    CAppBase() = default;
    virtual ~CAppBase();
    CAppBase(const CAppBase&) = delete;
    CAppBase& operator=(const CAppBase&) = delete;

    virtual bool Init();
    virtual void Destory();
    virtual void BGStart() {}
    virtual void BGEnd() {}
    virtual void UpdateFunc(float dt);
    virtual void BindLua(lua_State* L) = 0;
    virtual void touchBegan(const Touches&) {}
    virtual void touchMoved(const Touches&) {}
    virtual void touchEnded(const Touches&) {}
    virtual void touchCancelled(const Touches&) {}

    // A null owner is ignored; an owner registered before has its old listener deleted.
    void RegistUpdateListener(void* owner, UpdateListener* listener);
    void UnregistUpdateListener(void* owner);
    void ClearUpdateListener();

    void RegistScriptUpdate(const std::string& name, int handler) { scriptUpdateHandlers[name] = handler; }
    void RegistScripttouchBegan(const std::string& name, int handler) { touchBeganHandlers[name] = handler; }
    void RegistScripttouchEnd(const std::string& name, int handler) { touchEndedHandlers[name] = handler; }
    // Removing a name does not release its script function.
    void UnregistScriptUpdate(const std::string& name) { scriptUpdateHandlers.erase(name); }
    void UnregistScripttouchBegan(const std::string& name) { touchBeganHandlers.erase(name); }
    void UnregistScripttouchEnd(const std::string& name) { touchEndedHandlers.erase(name); }

    void setViewName(const std::string& name) { viewName = name; }

protected:
    // Transparent, so a walk can look names up without making strings.
    using HandlerMap = std::map<std::string, int, std::less<>>;
    // Calls every handler in byte order of its name with the given numbers. A handler that
    // (un)registers handlers while called takes effect at once: the walk goes on from the next
    // name still registered.
    static void callScriptHandlers(const HandlerMap& handlers, std::span<const double> arguments);
    void InitGameLayer();

    std::map<void*, std::unique_ptr<UpdateListener>> updateListeners;
    // Listeners unregistered while the listeners run: deleted once the walk is over, so a
    // listener may unregister itself.
    std::vector<std::unique_ptr<UpdateListener>> retiredListeners;
    bool dispatchingListeners = false;
    HandlerMap scriptUpdateHandlers;
    HandlerMap touchBeganHandlers;
    HandlerMap touchEndedHandlers;
    std::string viewName;
};

// The one application of the process, set when it is handed to CAppFrameWork.
extern CAppBase* gApp;

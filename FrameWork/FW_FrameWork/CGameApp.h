#pragma once
// The game's application: start-up, the per-frame update of every native manager in its fixed
// order, touches to the scripts, background and foreground, and the shut-down order.

#include "FrameWork/FW_FrameWork/CAppBase.h"

class CGameApp : public CAppBase {
public:
    CGameApp() = default;
    ~CGameApp() override;

    bool Init() override;
    void Destory() override;
    void BGStart() override;
    void BGEnd() override;
    void UpdateFunc(float dt) override;
    void BindLua(lua_State* L) override;
    void touchBegan(const Touches& touches) override;
    void touchEnded(const Touches& touches) override;
    // Whether the launcher script ran to its end at start-up (the host reports a game that
    // never started).
    bool launcherRan() const { return _launcherRan; }

private:
    // The first touch of the event, truncated to whole view units and turned into a world point,
    // to every handler of the map.
    static void dispatchTouch(const Touches& touches, const HandlerMap& handlers);
    // False when the script is missing or failed.
    static bool runScript(const char* path);

    bool _launcherRan = false;
};

#pragma once
// The launch flow: brings the storage's packs in line with the application package (extracting
// them when needed), hands the result back to the launcher script, and carries the application's
// background, foreground and end events to the scripts.

#include <cstdint>
#include <string>

class CLaunchMgr {
public:
    enum LaunchState { LAUNCH_SUCCESS = 1, LAUNCH_CANNOT_INSTALL = 2 };

    static CLaunchMgr* getInstance();
    // Forgets the instance and its extraction report handler.
    static void destroyInstance();

    // (Re)opens the asset packs of the storage, as after an installed update.
    bool init();
    // Decides whether the package's files must be installed; the callback gets the state a few
    // frames later (after the installation when one runs).
    void checkAssets(int callback, bool force);
    // The platform has extracted the package files (main thread).
    void unzipFileEnd();
    // Once per frame: the due result and exit timers.
    void update();

    void setGameBGLua(int callback) { m_luaBackground = callback; }
    void setGameEndLua(int callback) { m_luaGameEnd = callback; }
    int getGameEndLua() const { return m_luaGameEnd; }
    // The background callback gets 1 when the application leaves the screen, 2 when it returns.
    void pauseGame();
    void resumeGame();
    // Tells the scripts, then ends the application half a second later.
    void endGame();
    // Tells the scripts; the application goes on.
    void WindowCloseFunc();
    bool isNetConnected() const { return true; }
    void showNetAlert() {}
    void Destroy() {}

    int getState() const { return m_state; }

    ~CLaunchMgr();

private:
    CLaunchMgr();

    bool checkFileList();
    void install();
    void startResultTimer();

    int64_t m_resultTimer = 0;
    int m_state = LAUNCH_SUCCESS;
    std::string m_apkPath;
    std::string m_versionToRecord;
    int m_luaLaunch = -1;
    int m_luaGameEnd = -1;
    int m_luaBackground = -1;
    int64_t m_exitTimer = 0;
};

#pragma once
// The scripts' handle on the application: handler registration forwarded to gApp.

#include <string>

class CAppDelegate {
public:
    static CAppDelegate* instance();
    static CAppDelegate* getInstance() { return instance(); }

    void RegistScriptUpdate(const std::string& name, int handler);
    void UnregistScriptUpdate(const std::string& name);
    void RegistScripttouchBegan(const std::string& name, int handler);
    void UnregistScripttouchBegan(const std::string& name);
    void RegistScripttouchEnd(const std::string& name, int handler);
    void UnregistScripttouchEnd(const std::string& name);
    // Key handlers are accepted and never called: the game has no keys.
    void RegistKeyDownScript(int) {}
    void RegistKeyUpScript(int) {}

private:
    CAppDelegate() = default;
};

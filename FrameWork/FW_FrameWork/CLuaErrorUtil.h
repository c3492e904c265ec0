#pragma once
// Hands binding errors and message-codec errors to the scripts' error handlers.

#include "engine/script/ScriptErrorDelegate.h"

#include <string>

namespace engine {
class Label;
}

class CLuaErrorUtil : public engine::ScriptErrorDelegate {
public:
    // The process-wide reporter, created on first use.
    static CLuaErrorUtil* instance();
    static CLuaErrorUtil* getInstance() { return instance(); }

    // Start-up: clears the binding error flag, installs this object as the script stack's error
    // delegate and forgets both handlers.
    void init();
    void initDelegate();
    void setLuaDelegate(int handler) { _errorHandler = handler; }
    void setMsgErrorDelegate(int handler) { _msgErrorHandler = handler; }
    // Once per frame: a pending binding error, or else a script error nobody caught, goes to the
    // error handler as "[LUA ERROR] " + text; the same text as the last one reported is not sent
    // again. Without a handler the error stays pending.
    void update();
    // Logs the text and passes it to the binding error handler.
    void catchErrorMsg(const char* text) override;
    // Logs the text and passes it to the message-codec error handler.
    void catchMsgFunError(const char* text);

    int getErrorHandler() const { return _errorHandler; }
    int getMsgErrorHandler() const { return _msgErrorHandler; }
    bool isDelegateInstalled() const { return _delegateInstalled; }

private:
    CLuaErrorUtil();
    // The empty 20-point label centred in the top layer; nothing writes into it.
    void createLabel();
    void report(int handler, const char* text);

    int _errorHandler = -1;
    int _msgErrorHandler = -1;
    bool _delegateInstalled = false;
    engine::Label* _label = nullptr; // held by its layer
    std::string _lastReported;
};

#include "FrameWork/FW_FrameWork/CLuaErrorUtil.h"

#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "engine/script/BindingErrors.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptCall.h"
#include "engine/script/ScriptErrors.h"

#include <string>

CLuaErrorUtil* CLuaErrorUtil::instance()
{
    static CLuaErrorUtil* reporter = new CLuaErrorUtil();
    return reporter;
}

CLuaErrorUtil::CLuaErrorUtil() { createLabel(); }

void CLuaErrorUtil::createLabel()
{
    // Without a drawing view (tools, native tests) there is nowhere to show it.
    auto* director = engine::Director::peekInstance();
    if (!director || !director->getOpenGLView())
        return;
    _label = engine::Label::createWithSystemFont("", "Arial", 20, engine::Size::ZERO, engine::TextHAlignment::CENTER);
    if (!_label)
        return;
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    _label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    _label->setPosition(origin.x + visible.width * 0.5f, origin.y + visible.height * 0.5f);
    CLayerManager::instance()->AddToLayer(6, _label, 0);
}

void CLuaErrorUtil::init()
{
    engine::clearBindingErrorFlag();
    _lastReported.clear();
    initDelegate();
    _errorHandler = -1;
    _msgErrorHandler = -1;
}

void CLuaErrorUtil::initDelegate()
{
    engine::LuaEngine::getInstance()->getLuaStack()->setErrorDelegate(this);
    _delegateInstalled = true;
}

void CLuaErrorUtil::update()
{
    if (!engine::isScriptHandler(_errorHandler))
        return;
    // One error a frame: a binding error, which carries the better text, or else a runtime
    // error of a script that nobody caught. The binding error's own raise is the same fault.
    std::string runtime;
    const bool hasRuntime = engine::takePendingScriptError(runtime);
    std::string text;
    if (engine::bindingErrorFlag() == 1)
        text = "[LUA ERROR] " + engine::bindingErrorText();
    else if (hasRuntime)
        text = "[LUA ERROR] " + runtime;
    else
        return;
    // Cleared before the handler runs, so an error the handler itself causes is reported next frame.
    engine::clearBindingErrorFlag();
    // The same fault every frame (a failing per-frame handler) reaches the handler once; the
    // script stack counts the repeats in the log.
    if (text == _lastReported)
        return;
    _lastReported = text;
    engine::logError("%s", text.c_str());
    catchErrorMsg(text.c_str());
}

// A binding error's text has been logged as an error by update() already.
void CLuaErrorUtil::catchErrorMsg(const char* text) { report(_errorHandler, text, engine::LogLevel::Info); }

void CLuaErrorUtil::catchMsgFunError(const char* text) { report(_msgErrorHandler, text, engine::LogLevel::Error); }

void CLuaErrorUtil::report(int handler, const char* text, engine::LogLevel level)
{
    const char* shown = text ? text : "";
    engine::logText(shown, level);
    if (!engine::isScriptHandler(handler))
        return;
    engine::log(">>>CLuaErrorUtil::catchErrorMsg");
    engine::callScriptHandler(handler, std::string_view(shown));
}

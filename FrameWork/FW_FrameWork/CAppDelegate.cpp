/*
 * Forwards the scripts' handler registration to the application for three events: frame update,
 * touch began and touch ended. gApp is looked up on each call, so calls made before an application
 * is set, or after it is shut down, do nothing. Registering a name again replaces its handler.
 */
#include "FrameWork/FW_FrameWork/CAppDelegate.h"

#include "FrameWork/FW_FrameWork/CAppBase.h"

CAppDelegate* CAppDelegate::instance()
{
    static CAppDelegate delegate;
    return &delegate;
}

void CAppDelegate::RegistScriptUpdate(const std::string& name, int handler)
{
    if (gApp)
        gApp->RegistScriptUpdate(name, handler);
}

void CAppDelegate::UnregistScriptUpdate(const std::string& name)
{
    if (gApp)
        gApp->UnregistScriptUpdate(name);
}

void CAppDelegate::RegistScripttouchBegan(const std::string& name, int handler)
{
    if (gApp)
        gApp->RegistScripttouchBegan(name, handler);
}

void CAppDelegate::UnregistScripttouchBegan(const std::string& name)
{
    if (gApp)
        gApp->UnregistScripttouchBegan(name);
}

void CAppDelegate::RegistScripttouchEnd(const std::string& name, int handler)
{
    if (gApp)
        gApp->RegistScripttouchEnd(name, handler);
}

void CAppDelegate::UnregistScripttouchEnd(const std::string& name)
{
    if (gApp)
        gApp->UnregistScripttouchEnd(name);
}

/*
 * Opens the script module `frameWork` and binds the application delegate, the layer manager and
 * the resolution helper to it. The members are bound directly with no adapting functions between,
 * so a changed parameter list in one of these C++ classes also changes the call scripts must make.
 */
#include "bindings/lua_frameWork.h"

#include "FrameWork/FW_FrameWork/CAppDelegate.h"
#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_FrameWork/CTouchLayer.h"
#include "FrameWork/FW_FrameWork/SmartResolution.h"
#include "bindings/binder/Binder.h"
#include "engine/scene/Scene.h"
#include "engine/script/ScriptObjects.h"

void lua_register_frameWork(lua_State* L)
{
    // Display layers reach the scripts as the engine's layers.
    engine::registerScriptType(typeid(CTouchLayer), "Layer");
    binder::Module frameWork(L, "frameWork");
    // The strings are the names scripts call. Renaming a C++ member is harmless to scripts as long
    // as its string here stays as it is.
    frameWork.cls<CAppDelegate>("CAppDelegate")
        .method("getInstance", &CAppDelegate::getInstance)
        .method("RegistScriptUpdate", &CAppDelegate::RegistScriptUpdate)
        .method("UnregistScriptUpdate", &CAppDelegate::UnregistScriptUpdate)
        .method("RegistScripttouchBegan", &CAppDelegate::RegistScripttouchBegan)
        .method("UnregistScripttouchBegan", &CAppDelegate::UnregistScripttouchBegan)
        .method("RegistScripttouchEnd", &CAppDelegate::RegistScripttouchEnd)
        .method("UnregistScripttouchEnd", &CAppDelegate::UnregistScripttouchEnd)
        .method("RegistKeyDownScript", &CAppDelegate::RegistKeyDownScript)
        .method("RegistKeyUpScript", &CAppDelegate::RegistKeyUpScript);

    frameWork.cls<CLayerManager>("CLayerManager")
        .method("getInstance", &CLayerManager::getInstance)
        .method("Init", &CLayerManager::Init)
        .method("GetLayer", &CLayerManager::GetLayer)
        .method("AddToLayer", &CLayerManager::AddToLayer)
        .method("RemoveFromLayer", &CLayerManager::RemoveFromLayer)
        .method("Destroy", &CLayerManager::Destroy);

    // Scripts reach this object through sharedResolution, not getInstance as with the two classes
    // above.
    frameWork.cls<SmartResolution>("SmartResolution")
        .method("sharedResolution", &SmartResolution::sharedResolution)
        .method("purgeResolution", &SmartResolution::purgeResolution)
        .method("setVirtualScreenWidth", &SmartResolution::setVirtualScreenWidth)
        .method("getScreenSize", &SmartResolution::getScreenSize)
        .method("getCenter", &SmartResolution::getCenter)
        .method("getScale", &SmartResolution::getScale)
        .method("getTop", &SmartResolution::getTop)
        .method("getRight", &SmartResolution::getRight)
        .method("getBottom", &SmartResolution::getBottom)
        .method("getLeft", &SmartResolution::getLeft)
        .method("xy", &SmartResolution::xy);
}

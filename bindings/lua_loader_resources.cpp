/*
 * Binds the reference list, the image queue and the load manager for the loader module, in two
 * functions because the module's order puts other classes between them. Both add to a module
 * object owned by the caller and leave it open. The free functions at the top exist for calls with
 * fewer arguments: each takes the object first and lets the C++ declaration fill in the rest,
 * which a bare member pointer cannot do.
 */
#include "bindings/lua_loader_resources.h"

#include "FrameWork/FW_Loader/CAsynMgr.h"
#include "FrameWork/FW_Loader/CLoadMgr.h"
#include "FrameWork/FW_Loader/CSmartResMgr.h"
#include "bindings/binder/Binder.h"

namespace {

// Script calls that leave out trailing arguments get their defaults.
void addPlistRef(CSmartResMgr* refs, const std::string& name) { refs->AddPlistRef(name); }
void decPlistRef(CSmartResMgr* refs, const std::string& name) { refs->DecPlistRef(name); }
// StartAsynLoad has three call shapes in scripts: no argument, the callback alone, or the full
// parameter list. This wrapper is the first and the next one the second.
void startAsynLoad(CLoadMgr* loader) { loader->StartAsynLoad(); }
// The callback arrives as an int, not as a Lua function object, and is passed on unchanged.
void startAsynLoadWith(CLoadMgr* loader, int callback) { loader->StartAsynLoad(callback); }
// Returns the member's result so that the short call tells the script as much as the full one;
// without the return, scripts using it would lose the bool.
bool loadPlist(CLoadMgr* loader, const std::string& plist) { return loader->LoadPlist(plist); }
void removePlistFrame(CLoadMgr* loader, const std::string& plist) { loader->RemovePlistFrame(plist); }
// The middle form of RemovePlistFrame: the caller chooses removeTexture and the parameters after
// it keep their defaults. The shorter form above leaves that flag to its default as well.
void removePlistFrameTexture(CLoadMgr* loader, const std::string& plist, bool removeTexture)
{
    loader->RemovePlistFrame(plist, removeTexture);
}
// The sole form of asynLoadImage that scripts get, since it is bound without overloads. Further
// arguments of the C++ member cannot be given from a script.
void asynLoadImage(CAsynMgr* queue, const std::string& path) { queue->asynLoadImage(path); }

} // namespace

// Takes the module by reference and must run before registerLoadMgr on the same module to keep the
// documented order. The two classes are independent chains, so a method can be added to one
// without touching the other.
void registerLoaderResources(binder::Module& loader)
{
    using R = CSmartResMgr;
    loader.cls<R>("CSmartResMgr")
        .method("getInstance", &R::getInstance)
        .method("AddPlistRef", binder::overloads(binder::instance(&addPlistRef), &R::AddPlistRef))
        .method("DecPlistRef", binder::overloads(binder::instance(&decPlistRef), &R::DecPlistRef))
        .method("UpdateRes", &R::UpdateRes)
        .method("UpdatePlistRes", &R::UpdatePlistRes)
        .method("RemoveAllPlistRes", &R::RemoveAllPlistRes)
        .method("Reset", &R::Reset)
        .method("setNextReleaseTime", &R::setNextReleaseTime)
        .method("SetResUpdateTime", &R::SetResUpdateTime)
        .method("SetAnimationDecTime", &R::SetAnimationDecTime)
        .method("printList", &R::printList)
        .method("Destroy", &R::Destroy);

    using A = CAsynMgr;
    // A single queue object serves the scripts through getInstance, as no constructor is bound.
    // Apart from asynLoadImage, the entries are plain member pointers, so a script call has to
    // supply what the C++ signature lists.
    loader.cls<A>("CAsynMgr")
        .method("getInstance", &A::getInstance)
        .method("addImage", &A::addImage)
        .method("startLoad", &A::startLoad)
        .method("clearLoadqueue", &A::clearLoadqueue)
        .method("isLoaded", &A::isLoaded)
        .method("setProcessLuaFunc", &A::setProcessLuaFunc)
        .method("handleProcess", &A::handleProcess)
        .method("handleFinish", &A::handleFinish)
        .method("onLoad", &A::onLoad)
        .method("asynLoadImage", binder::instance(&asynLoadImage));
}

void registerLoadMgr(binder::Module& loader)
{
    using L = CLoadMgr;
    // In each overloads list the shortest form stands first and the full member last. A wrapper is
    // matched by its own signature, so for RemovePlistFrame a plist name alone fits the first, a
    // name with a bool the second, and longer calls the member itself. Keep the signatures
    // distinguishable when adding another form.
    loader.cls<L>("CLoadMgr")
        .method("getInstance", &L::getInstance)
        .method("Init", &L::Init)
        .method("Destroy", &L::Destroy)
        .method("Update", &L::Update)
        .method("AddUpdateScript", &L::AddUpdateScript)
        .method("RemoveUpdateScript", &L::RemoveUpdateScript)
        .method("AddAsynImage", &L::AddAsynImage)
        .method("AddAsynPlist", &L::AddAsynPlist)
        .method("AddAsynMap", &L::AddAsynMap)
        .method("LoadMapByTilePos", &L::LoadMapByTilePos)
        .method("LoadImageAsyn", &L::LoadImageAsyn)
        .method("StartAsynLoad", binder::overloads(binder::instance(&startAsynLoad), binder::instance(&startAsynLoadWith),
                                                   &L::StartAsynLoad))
        .method("ClearAsynQueue", &L::ClearAsynQueue)
        .method("setAsynLuaDelegate", &L::setAsynLuaDelegate)
        .method("LoadPlist", binder::overloads(binder::instance(&loadPlist), &L::LoadPlist))
        .method("RemovePlist", &L::RemovePlist)
        .method("RemovePlistFrame", binder::overloads(binder::instance(&removePlistFrame),
                                                      binder::instance(&removePlistFrameTexture), &L::RemovePlistFrame))
        .method("RemovePlistTexture", &L::RemovePlistTexture)
        .method("RemoveImageTexture", &L::RemoveImageTexture)
        .method("RemoveTexturesByKey", &L::RemoveTexturesByKey)
        .method("ReleaseResourse", &L::ReleaseResourse)
        .method("IsFileExist", &L::IsFileExist)
        .method("IsResFileExist", &L::IsResFileExist)
        .method("GetResFilePath", &L::GetResFilePath)
        .method("GetSecondResFileName", &L::GetSecondResFileName)
        .method("GetResTag", &L::GetResTag)
        .method("GetPlistRelativeFilePath", &L::GetPlistRelativeFilePath)
        .method("GetFullPath", &L::GetFullPath)
        .method("StripName", &L::StripName)
        .method("StripPlistName", &L::StripPlistName)
        .method("HasAnimationInCache", &L::HasAnimationInCache)
        .method("HasFrameInCache", &L::HasFrameInCache)
        .method("HasPlistInFrameCache", &L::HasPlistInFrameCache)
        .method("HasPlistInTextureCache", &L::HasPlistInTextureCache)
        .method("printTex", &L::printTex);
}

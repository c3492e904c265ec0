#pragma once
// The loader module's resource classes: the reference list, the image queue and the load manager.

namespace binder {
class Module;
}

// CSmartResMgr and CAsynMgr, at their place after the update classes.
void registerLoaderResources(binder::Module& loader);
// CLoadMgr, the module's last class.
void registerLoadMgr(binder::Module& loader);

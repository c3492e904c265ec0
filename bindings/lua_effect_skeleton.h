#pragma once
// The skeletal animation classes of the script module `effect`: the module's unit calls this at
// CSkeletonMgr's place in its order.

namespace binder {
class Module;
}

void lua_register_effect_skeleton(binder::Module& effect);

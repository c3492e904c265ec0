#pragma once
// The skeletal animation classes of the script module `effect`: its unit (lua_effect.cpp) calls
// this at CSkeletonMgr's place in the module's order.

namespace binder {
class Module;
}

void lua_register_effect_skeleton(binder::Module& effect);

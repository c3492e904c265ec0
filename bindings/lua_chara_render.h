#pragma once
// The drawn characters' classes of the script module "chara", each registered at its place in
// the module's order by lua_chara.cpp.

namespace binder {
class Module;
}

void registerCharaMgr(binder::Module& chara);
void registerRenderObj(binder::Module& chara);
void registerChara(binder::Module& chara);

#pragma once
// Script module `engine`: the engine's core classes in the global table `engine`, for the
// interface scripts (nodes, sprites, layers, director, files, caches, touches, audio, HTTP).

struct lua_State;

void lua_register_engine(lua_State* L);

namespace binder {
class Module;
}
// The module's actions and labels (registered by lua_register_engine).
void lua_register_engine_actions(binder::Module& m);
// The module's interface widgets, character-map labels, shader programs and touches (registered by
// lua_register_engine).
void lua_register_engine_ui(binder::Module& m);

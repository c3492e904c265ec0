#pragma once
// Shader programs by name: the built-in programs (compiled on first use) and the ones added by
// the game.

#include "engine/base/Ref.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"

#include <string>
#include <unordered_map>

namespace engine {

class GLProgramCache {
public:
    static GLProgramCache* getInstance();
    static void destroyInstance();

    // The program of that name, building a built-in one on first use; null with a log line when
    // no such program exists or it does not build.
    GLProgram* getGLProgram(const std::string& name);
    // The one state of the named program without uniform values, shared by every node that has
    // not set its own (a node's getGLProgramState() gives it a copy before it can change).
    GLProgramState* getSharedState(const std::string& name);
    // The built-in batch program of that name made for the fewest texture slots (a power of two)
    // that hold textureCount: a batch of few textures samples only those.
    GLProgram* getBatchVariant(const char* name, int textureCount);
    // Retains the program under the name (replacing any other).
    void addGLProgram(GLProgram* program, const std::string& name);
    // Builds every built-in program and batch variant now (at launch, so that no frame of the
    // game waits for a shader to compile).
    void loadDefaultGLPrograms();
    // After the GL context was lost and recreated: rebuilds every cached program in place, so
    // nodes and states holding them keep working. Returns false when one failed (logged).
    bool reloadDefaultGLPrograms();

private:
    GLProgramCache() = default;
    ~GLProgramCache();
    GLProgram* buildBuiltIn(const std::string& name);

    std::unordered_map<std::string, RefPtr<GLProgram>> _programs;
    std::unordered_map<std::string, RefPtr<GLProgramState>> _sharedStates;
};

} // namespace engine

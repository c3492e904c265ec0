#include "engine/renderer/GLError.h"

#include "engine/base/Log.h"

#include <GLES2/gl2.h>

namespace engine {

bool logGLErrors(const char* file, const char* function, int line)
{
    bool any = false;
    // A broken context can report the same error forever; a handful is all there can be.
    for (int i = 0; i < 8; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            break;
        any = true;
        log("OpenGL error 0x%04X in %s %s %d\n", unsigned(error), file, function, line);
    }
    return any;
}

} // namespace engine

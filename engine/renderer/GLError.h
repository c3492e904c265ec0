#pragma once
// Reports pending OpenGL errors through the log, naming the place that checked.

namespace engine {

// Logs every pending error as "OpenGL error 0x%04X in %s %s %d\n" (code, file, function, line) and
// returns whether there was one; drawing goes on either way.
bool logGLErrors(const char* file, const char* function, int line);

} // namespace engine

// Checks only in debug builds: glGetError stalls the pipeline.
#ifdef NDEBUG
#define GC_CHECK_GL_ERROR_DEBUG() ((void)0)
#else
#define GC_CHECK_GL_ERROR_DEBUG() ::engine::logGLErrors(__FILE__, __func__, __LINE__)
#endif

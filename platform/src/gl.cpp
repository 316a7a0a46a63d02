#include "gl.h"

#include <cstdlib>

namespace platform {

GlFunctions gl;

bool LoadGl() {
    bool complete = true;
#define PLATFORM_GL_LOAD(name)                                                                     \
    gl.name = reinterpret_cast<decltype(gl.name)>(SDL_GL_GetProcAddress("gl" #name));              \
    complete = complete && gl.name != nullptr;
    PLATFORM_GL_FUNCTIONS(PLATFORM_GL_LOAD)
#undef PLATFORM_GL_LOAD
    if (!complete) {
        return false;
    }
    // Framebuffer objects and blits are core from OpenGL 3.0; the fixed-function pipeline needs
    // a compatibility context, which reports no core-profile bit.
    const char* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
    if (version == nullptr || std::atoi(version) < 3) {
        return false;
    }
    GLint profile = 0;
    gl.GetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    gl.GetError();
    return (profile & GL_CONTEXT_CORE_PROFILE_BIT) == 0;
}

} // namespace platform

#include "gl.h"

#include <cstdio>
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
#define PLATFORM_GL_LOAD_OPTIONAL(name)                                                            \
    gl.name = reinterpret_cast<decltype(gl.name)>(SDL_GL_GetProcAddress("gl" #name));
    PLATFORM_GL_OPTIONAL_FUNCTIONS(PLATFORM_GL_LOAD_OPTIONAL)
#undef PLATFORM_GL_LOAD_OPTIONAL
    if (!complete) {
        return false;
    }
    // Framebuffer objects and blits are core from OpenGL 3.0; the fixed-function pipeline needs
    // a compatibility context, which reports no core-profile bit.
    const char* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
    if (version == nullptr || std::atoi(version) < 3) {
        return false;
    }
    // Entry points load whether or not the driver carries them out: the version says.
    int major = 0;
    int minor = 0;
    if (std::sscanf(version, "%d.%d", &major, &minor) != 2 || major * 10 + minor < 44) {
        gl.ClearTexImage = nullptr;
    }
    GLint profile = 0;
    gl.GetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    gl.GetError();
    return (profile & GL_CONTEXT_CORE_PROFILE_BIT) == 0;
}

} // namespace platform

#include "gl.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {

GlFunctions gl;

namespace {
std::string VersionText() {
    const char* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
    return version != nullptr ? version : "of no version";
}
} // namespace

bool LoadGl(std::string* missing) {
    const char* absent = nullptr;
#define PLATFORM_GL_LOAD(name)                                                                     \
    gl.name = reinterpret_cast<decltype(gl.name)>(SDL_GL_GetProcAddress("gl" #name));              \
    if (gl.name == nullptr && absent == nullptr) {                                                 \
        absent = "gl" #name;                                                                       \
    }
    PLATFORM_GL_FUNCTIONS(PLATFORM_GL_LOAD)
#undef PLATFORM_GL_LOAD
#define PLATFORM_GL_LOAD_OPTIONAL(name)                                                            \
    gl.name = reinterpret_cast<decltype(gl.name)>(SDL_GL_GetProcAddress("gl" #name));
    PLATFORM_GL_OPTIONAL_FUNCTIONS(PLATFORM_GL_LOAD_OPTIONAL)
#undef PLATFORM_GL_LOAD_OPTIONAL
    if (absent != nullptr) {
        *missing = std::string("the OpenGL driver has no ") + absent;
        return false;
    }
    // Framebuffer objects and blits are core from OpenGL 3.0; the fixed-function pipeline needs
    // a compatibility context, which reports no core-profile bit.
    const char* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
    if (version == nullptr || std::atoi(version) < 3) {
        *missing = "OpenGL 3.0 or later is needed (framebuffer objects); the driver gives OpenGL " +
                   VersionText();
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
    if ((profile & GL_CONTEXT_CORE_PROFILE_BIT) != 0) {
        *missing = "the OpenGL driver gives only a core-profile context, without the "
                   "fixed-function pipeline";
        return false;
    }
    return true;
}

bool AcceptsDeviceVertices(std::string* missing) {
    // D3DCOLOR lies in memory as B, G, R, A, which the device hands to OpenGL as it is. The
    // format is core from OpenGL 3.2 and otherwise an extension; rather than trust what the
    // driver reports, ask it to take such an array (nothing is drawn or read).
    static const GLubyte colour[4] = {0, 0, 0, 0};
    gl.GetError();
    gl.ColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, 4, colour);
    const bool accepted = gl.GetError() == GL_NO_ERROR;
    gl.ColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
    if (!accepted) {
        *missing = "the OpenGL driver (OpenGL " + VersionText() +
                   ") does not take vertex colours in BGRA order (GL_ARB_vertex_array_bgra, "
                   "core from OpenGL 3.2)";
    }
    return accepted;
}

} // namespace platform

// The OpenGL entry points the stand-in uses (the Direct3D object's probe of the driver, the
// device's executor and back buffer, the image presenters), loaded from the current context (the
// stand-in does not link libGL itself: SDL loads the driver that the context comes from).
#pragma once

#include <SDL.h>
// Prototypes are declared only to name the entry points' types; they are loaded at run time.
#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

#include <string>

namespace platform {

#define PLATFORM_GL_FUNCTIONS(X)                                                                   \
    X(GetString)                                                                                   \
    X(GetIntegerv)                                                                                 \
    X(GetError)                                                                                    \
    X(Viewport)                                                                                    \
    X(Enable)                                                                                      \
    X(Disable)                                                                                     \
    X(ClearColor)                                                                                  \
    X(ClearDepth)                                                                                  \
    X(Clear)                                                                                       \
    X(DepthFunc)                                                                                   \
    X(CullFace)                                                                                    \
    X(FrontFace)                                                                                   \
    X(ShadeModel)                                                                                  \
    X(MatrixMode)                                                                                  \
    X(LoadMatrixf)                                                                                 \
    X(MultMatrixf)                                                                                 \
    X(EnableClientState)                                                                           \
    X(DisableClientState)                                                                          \
    X(VertexPointer)                                                                               \
    X(ColorPointer)                                                                                \
    X(Color4ub)                                                                                    \
    X(DrawArrays)                                                                                  \
    X(PixelStorei)                                                                                 \
    X(ReadPixels)                                                                                  \
    X(GenFramebuffers)                                                                             \
    X(DeleteFramebuffers)                                                                          \
    X(BindFramebuffer)                                                                             \
    X(FramebufferRenderbuffer)                                                                     \
    X(CheckFramebufferStatus)                                                                      \
    X(BlitFramebuffer)                                                                             \
    X(GenRenderbuffers)                                                                            \
    X(DeleteRenderbuffers)                                                                         \
    X(BindRenderbuffer)                                                                            \
    X(RenderbufferStorage)                                                                         \
    X(GetRenderbufferParameteriv)                                                                  \
    X(GenTextures)                                                                                 \
    X(DeleteTextures)                                                                              \
    X(BindTexture)                                                                                 \
    X(TexImage2D)                                                                                  \
    X(FramebufferTexture2D)

// Entry points used where the driver has them (null otherwise): clearing a texture in place
// (OpenGL 4.4, ARB_clear_texture), which a software driver does faster than a drawn clear.
#define PLATFORM_GL_OPTIONAL_FUNCTIONS(X) X(ClearTexImage)

struct GlFunctions {
#define PLATFORM_GL_MEMBER(name) decltype(&::gl##name) name;
    PLATFORM_GL_FUNCTIONS(PLATFORM_GL_MEMBER)
    PLATFORM_GL_OPTIONAL_FUNCTIONS(PLATFORM_GL_MEMBER)
#undef PLATFORM_GL_MEMBER
};
extern GlFunctions gl;

// Loads gl from the current context; false, with what is missing, when the context lacks any
// of them (the device needs the fixed-function pipeline and framebuffer objects).
bool LoadGl(std::string* missing);
// True when the current context takes the device's vertex colours as they lie (BGRA order);
// false, with what is missing, when it does not.
bool AcceptsDeviceVertices(std::string* missing);

} // namespace platform

// What the parts of the stand-in share: the windows behind HWND handles, the display
// connection, and the OpenGL context and entry points that the Direct3D 8 device draws with.
#pragma once

#include <windows.h>
#include <d3d8.h>

#include <SDL.h>
// Prototypes are declared only to name the entry points' types; they are loaded at run time.
#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

#include <string>

namespace platform {

// A window made by CreateWindowExA. Its OpenGL context is made on first use and lives as long
// as the window's native part, like a class with its own device context.
struct NativeWindow {
    HWND handle = NULL;
    WNDPROC procedure = nullptr;
    SDL_Window* sdl = nullptr;
    SDL_GLContext context = nullptr;
    bool visible = false;
    bool invalid = false;   // due for WM_PAINT
    bool destroyed = false; // DestroyWindow has run; the handle no longer works
    int deviceUsers = 0;    // devices drawing into it keep the native part alive
};

// The live window behind a handle, or null for an unknown or destroyed one.
NativeWindow* FindWindow(HWND handle);
// The first live window, or null when there is none.
NativeWindow* FirstWindow();
// A window's native part, destroyed or not, for the devices that still draw into it.
NativeWindow* FindNativeWindow(HWND handle);
// A device stops using the window; a destroyed window's native part goes with its last user.
void ReleaseWindowUse(HWND handle);

// Brings up SDL's X11 video driver, once. False, with the reason in error, when no display
// can be had.
bool InitVideo(std::string* error);
// Makes the window's OpenGL context current, creating it on first use. False, with the reason
// in error, when OpenGL cannot be had on it.
bool MakeContextCurrent(NativeWindow* window, std::string* error);

// The OpenGL entry points the device uses, loaded from the current context (the stand-in does
// not link libGL itself: SDL loads the driver that the context comes from).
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
    X(DepthMask)                                                                                   \
    X(ColorMask)                                                                                   \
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

struct GlFunctions {
#define PLATFORM_GL_MEMBER(name) decltype(&::gl##name) name;
    PLATFORM_GL_FUNCTIONS(PLATFORM_GL_MEMBER)
#undef PLATFORM_GL_MEMBER
};
extern GlFunctions gl;
// Loads gl from the current context; false when the context lacks any of them (the device
// needs the fixed-function pipeline and framebuffer objects).
bool LoadGl();

} // namespace platform

namespace platform {

// COM's IUnknown for the stand-in's objects: one reference at creation, destroyed when the last
// is released. No interface identifiers are provided, since the program never asks for one.
template <typename Interface>
class ComObject : public Interface {
public:
    HRESULT QueryInterface(REFIID, void** ppvObject) override {
        if (ppvObject != nullptr) {
            *ppvObject = nullptr;
        }
        return ppvObject == nullptr ? E_POINTER : E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

private:
    ULONG references_ = 1;
};

// The depth formats a device can be given, as the Direct3D object found them on this display.
struct DepthSupport {
    bool d16 = false;
    bool d24x8 = false;
    bool d32 = false;
};

// Makes the device for CreateDevice once the arguments have been checked; the device takes a
// reference on owner and a use of the window.
HRESULT CreateDevice(IDirect3D8* owner, NativeWindow* window,
                     const D3DPRESENT_PARAMETERS& parameters, UINT refreshRate,
                     IDirect3DDevice8** device);

// How a back buffer of a Direct3D format is stored: a texture of this internal format, made
// with pixel data of this format and type. The data layout is the format's own (B, G, R, A
// bytes for X8R8G8B8), which lets the driver store the texture like a window's buffer; 0 for a
// format the stand-in does not provide.
struct ColourStorage {
    GLenum internalFormat;
    GLenum format;
    GLenum type;
};
ColourStorage ColourBufferStorage(D3DFORMAT format);
// The OpenGL formats behind the Direct3D depth formats the stand-in provides; 0 for any other.
GLenum DepthBufferFormat(D3DFORMAT format);
int DepthBits(D3DFORMAT format);

} // namespace platform

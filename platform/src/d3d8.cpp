// The Direct3D 8 object: one adapter, the display SDL's X11 driver is on, with one device type
// (HAL), drawn through OpenGL. What it answers about formats it has found out on the display's
// OpenGL driver when it was created.
#include "internal.h"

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

ColourStorage ColourBufferStorage(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8R8G8B8:
        return {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE};
    case D3DFMT_R5G6B5:
        return {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    default:
        return {0, 0, 0};
    }
}

GLenum DepthBufferFormat(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D16:
        return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24X8:
        return GL_DEPTH_COMPONENT24;
    case D3DFMT_D32:
        return GL_DEPTH_COMPONENT32;
    default:
        return 0; // formats with stencil are not provided
    }
}

int DepthBits(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D16:
        return 16;
    case D3DFMT_D24X8:
        return 24;
    case D3DFMT_D32:
        return 32;
    default:
        return 0;
    }
}

namespace {

// True when a framebuffer with a colour buffer and a depth buffer of this format is complete
// and the depth buffer really has the format's bits (a driver may quietly give another size).
bool DepthFormatWorks(D3DFORMAT format) {
    GLuint framebuffer = 0;
    GLuint buffers[2] = {0, 0};
    gl.GenFramebuffers(1, &framebuffer);
    gl.GenRenderbuffers(2, buffers);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    gl.BindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    gl.RenderbufferStorage(GL_RENDERBUFFER, DepthBufferFormat(format), 16, 16);
    GLint bits = 0;
    gl.GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_DEPTH_SIZE, &bits);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    const bool works = gl.GetError() == GL_NO_ERROR &&
                       gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
                       bits == DepthBits(format);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.DeleteRenderbuffers(2, buffers);
    gl.DeleteFramebuffers(1, &framebuffer);
    return works;
}

// The adapter formats a back buffer can have: those with an OpenGL colour buffer behind them.
bool IsAdapterFormat(D3DFORMAT format) {
    return ColourBufferStorage(format).internalFormat != 0;
}

D3DFORMAT FormatOf(Uint32 sdlFormat) {
    switch (sdlFormat) {
    case SDL_PIXELFORMAT_RGB888: // 24 bits in 32, no alpha
        return D3DFMT_X8R8G8B8;
    case SDL_PIXELFORMAT_ARGB8888:
        return D3DFMT_A8R8G8B8;
    case SDL_PIXELFORMAT_RGB565:
        return D3DFMT_R5G6B5;
    default:
        return D3DFMT_UNKNOWN;
    }
}

class Direct3D8 final : public ComObject<IDirect3D8> {
public:
    explicit Direct3D8(const DepthSupport& depth) : depth_(depth) {}

    HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override {
        if (Adapter != D3DADAPTER_DEFAULT || pMode == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
            return D3DERR_NOTAVAILABLE;
        }
        pMode->Width = static_cast<UINT>(mode.w);
        pMode->Height = static_cast<UINT>(mode.h);
        pMode->RefreshRate = static_cast<UINT>(mode.refresh_rate); // 0: the default rate
        pMode->Format = FormatOf(mode.format);
        return D3D_OK;
    }

    HRESULT CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                              DWORD Usage, D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override {
        if (Adapter != D3DADAPTER_DEFAULT) {
            return D3DERR_INVALIDCALL;
        }
        if (DeviceType != D3DDEVTYPE_HAL || !IsAdapterFormat(AdapterFormat)) {
            return D3DERR_NOTAVAILABLE;
        }
        // Depth-stencil surfaces are the only resources the stand-in provides.
        if (Usage != D3DUSAGE_DEPTHSTENCIL || RType != D3DRTYPE_SURFACE) {
            return D3DERR_NOTAVAILABLE;
        }
        return SupportsDepth(CheckFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                         DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pPresentationParameters,
                         IDirect3DDevice8** ppReturnedDeviceInterface) override {
        if (ppReturnedDeviceInterface == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *ppReturnedDeviceInterface = nullptr;
        if (Adapter != D3DADAPTER_DEFAULT || pPresentationParameters == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        if (DeviceType != D3DDEVTYPE_HAL) {
            return D3DERR_NOTAVAILABLE;
        }
        // Exactly one kind of vertex processing; all of them run in OpenGL's pipeline. No
        // other behaviour flag is provided.
        const DWORD processing = BehaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                                  D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                                  D3DCREATE_MIXED_VERTEXPROCESSING);
        if (BehaviorFlags != processing || (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
                                            processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
                                            processing != D3DCREATE_MIXED_VERTEXPROCESSING)) {
            return D3DERR_INVALIDCALL;
        }

        D3DPRESENT_PARAMETERS& p = *pPresentationParameters;
        // Windowed presentation into one back buffer is what the stand-in provides; full screen
        // and multisampling are not.
        if (!p.Windowed || p.MultiSampleType != D3DMULTISAMPLE_NONE) {
            return D3DERR_NOTAVAILABLE;
        }
        if (p.BackBufferCount > 1 || p.Flags != 0 || p.FullScreen_RefreshRateInHz != 0 ||
            p.FullScreen_PresentationInterval != 0 || p.SwapEffect < D3DSWAPEFFECT_DISCARD ||
            p.SwapEffect > D3DSWAPEFFECT_COPY_VSYNC) {
            return D3DERR_INVALIDCALL;
        }
        // A windowed back buffer has the desktop's format.
        D3DDISPLAYMODE desktop{};
        if (FAILED(GetAdapterDisplayMode(Adapter, &desktop)) ||
            p.BackBufferFormat != desktop.Format || !IsAdapterFormat(p.BackBufferFormat)) {
            return D3DERR_INVALIDCALL;
        }
        if (p.EnableAutoDepthStencil && !SupportsDepth(p.AutoDepthStencilFormat)) {
            return D3DERR_INVALIDCALL;
        }
        const HWND windowHandle = p.hDeviceWindow != NULL ? p.hDeviceWindow : hFocusWindow;
        NativeWindow* window = FindWindow(windowHandle);
        if (window == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        // A zero size takes the window's client area.
        if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
            RECT client{};
            GetClientRect(windowHandle, &client);
            if (p.BackBufferWidth == 0) {
                p.BackBufferWidth = static_cast<UINT>(client.right);
            }
            if (p.BackBufferHeight == 0) {
                p.BackBufferHeight = static_cast<UINT>(client.bottom);
            }
        }
        if (p.BackBufferCount == 0) {
            p.BackBufferCount = 1;
        }
        return platform::CreateDevice(this, window, p, desktop.RefreshRate,
                                      ppReturnedDeviceInterface);
    }

private:
    bool SupportsDepth(D3DFORMAT format) const {
        switch (format) {
        case D3DFMT_D16:
            return depth_.d16;
        case D3DFMT_D24X8:
            return depth_.d24x8;
        case D3DFMT_D32:
            return depth_.d32;
        default:
            return false;
        }
    }

    DepthSupport depth_;
};

// Finds out whether OpenGL can be had on the display, and which depth formats it gives. The
// context is the program's window's own when it has one (the device draws with it later);
// otherwise a hidden window is made for the purpose and destroyed again.
bool ProbeOpenGL(DepthSupport* depth, std::string* error) {
    NativeWindow* window = FirstWindow();
    NativeWindow probe;
    if (window == nullptr) {
        probe.sdl = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        if (probe.sdl == nullptr) {
            *error = SDL_GetError();
            return false;
        }
        window = &probe;
    }
    bool ok = MakeContextCurrent(window, error);
    if (ok && !LoadGl()) {
        *error = "the OpenGL driver lacks a compatibility context with framebuffer objects";
        ok = false;
    }
    if (ok) {
        depth->d16 = DepthFormatWorks(D3DFMT_D16);
        depth->d24x8 = DepthFormatWorks(D3DFMT_D24X8);
        depth->d32 = DepthFormatWorks(D3DFMT_D32);
    }
    if (window == &probe) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
        if (probe.context != nullptr) {
            SDL_GL_DeleteContext(probe.context);
        }
        SDL_DestroyWindow(probe.sdl);
    }
    return ok;
}

} // namespace
} // namespace platform

extern "C" IDirect3D8* WINAPI Direct3DCreate8(UINT SDKVersion) {
    if (SDKVersion != D3D_SDK_VERSION) {
        return nullptr;
    }
    std::string error;
    platform::DepthSupport depth;
    if (!platform::InitVideo(&error) || !platform::ProbeOpenGL(&depth, &error)) {
        // Why is the stand-in's own diagnostic, for whoever asks for it.
        if (std::getenv("QUORVEL_PLATFORM_VERBOSE") != nullptr) {
            std::fprintf(stderr, "Direct3DCreate8: %s\n", error.c_str());
        }
        return nullptr;
    }
    return new platform::Direct3D8(depth);
}

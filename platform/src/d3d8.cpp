// The Direct3D 8 object: one adapter, the display SDL's X11 or Wayland driver is on, with one
// device type (HAL), drawn through OpenGL. What it answers about formats it has found out on the
// display's OpenGL driver when it was created.
#include <d3d8.h>

#include <algorithm>
#include <string>
#include <vector>

#include "com.h"
#include "d3d8_device.h"
#include "formats.h"
#include "gl.h"
#include "reason.h"
#include "video.h"
#include "wayland_window.h"
#include "x11_visuals.h"

namespace platform {
namespace {

// True when a framebuffer with a colour buffer and a depth buffer of this format is complete
// and the depth buffer really has the format's bits (a driver may quietly give another size).
bool DepthFormatWorks(const DepthFormat& depth) {
    GLuint framebuffer = 0;
    GLuint buffers[2] = {0, 0};
    gl.GenFramebuffers(1, &framebuffer);
    gl.GenRenderbuffers(2, buffers);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    gl.BindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    gl.RenderbufferStorage(GL_RENDERBUFFER, depth.internalFormat, 16, 16);
    GLint bits = 0;
    gl.GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_DEPTH_SIZE, &bits);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    const bool works = gl.GetError() == GL_NO_ERROR &&
                       gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
                       bits == depth.bits;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.DeleteRenderbuffers(2, buffers);
    gl.DeleteFramebuffers(1, &framebuffer);
    return works;
}

// The adapter formats a back buffer can have: those with an OpenGL colour buffer behind them.
bool IsAdapterFormat(D3DFORMAT format) {
    return FindColourFormat(format) != nullptr;
}

// The depth formats that work on the display's driver.
using DepthSupport = std::vector<D3DFORMAT>;

class Direct3D8 final : public ComObject<IDirect3D8> {
public:
    Direct3D8(const DepthSupport& depth, const PixelLayout* desktop)
        : depth_(depth), desktop_(desktop) {}

    HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override {
        if (Adapter != D3DADAPTER_DEFAULT || pMode == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
            SetFailureReason(std::string("the desktop's mode could not be read (") +
                             SDL_GetError() + ")");
            return D3DERR_NOTAVAILABLE;
        }
        pMode->Width = static_cast<UINT>(mode.w);
        pMode->Height = static_cast<UINT>(mode.h);
        pMode->RefreshRate = static_cast<UINT>(mode.refresh_rate); // 0: the default rate
        // The format is the display's own desktop layout, which SDL does not name at every depth.
        pMode->Format = desktop_ != nullptr ? desktop_->desktopFormat : D3DFMT_UNKNOWN;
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
        if (p.BackBufferCount > 1 ||
            (p.Flags != 0 && p.Flags != D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) ||
            p.FullScreen_RefreshRateInHz != 0 || p.FullScreen_PresentationInterval != 0 ||
            p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY_VSYNC) {
            return D3DERR_INVALIDCALL;
        }
        // A windowed back buffer has the desktop's format.
        D3DDISPLAYMODE desktop{};
        if (FAILED(GetAdapterDisplayMode(Adapter, &desktop)) ||
            p.BackBufferFormat != desktop.Format || !IsAdapterFormat(p.BackBufferFormat)) {
            if (!IsAdapterFormat(desktop.Format)) {
                SetFailureReason(DesktopFormatReason());
            }
            return D3DERR_INVALIDCALL;
        }
        if (p.EnableAutoDepthStencil && !SupportsDepth(p.AutoDepthStencilFormat)) {
            return D3DERR_INVALIDCALL;
        }
        const HWND windowHandle = p.hDeviceWindow != NULL ? p.hDeviceWindow : hFocusWindow;
        WindowRecord* window = LiveWindow(windowHandle);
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
        return MakeDevice(this, window, p, desktop.RefreshRate, ppReturnedDeviceInterface);
    }

private:
    std::string DesktopFormatReason() const {
        SDL_DisplayMode mode{};
        SDL_GetDesktopDisplayMode(0, &mode);
        const int bits = desktop_ != nullptr ? desktop_->bitsPerPixel
                                             : static_cast<int>(SDL_BITSPERPIXEL(mode.format));
        return "the desktop's pixel format (" + std::to_string(bits) +
               " bits a pixel) is not one the device can draw in";
    }

    bool SupportsDepth(D3DFORMAT format) const {
        return std::find(depth_.begin(), depth_.end(), format) != depth_.end();
    }

    DepthSupport depth_;
    const PixelLayout* desktop_;
};

// Finds out whether OpenGL can be had on the display, and which depth formats it gives. The
// context is the program's window's own when it has one (the device draws with it later);
// otherwise a hidden window is made for the purpose with a context of its own, and both are
// destroyed again.
bool ProbeOpenGL(DepthSupport* depth, const PixelLayout** desktop, std::string* error) {
    WindowRecord* window = FirstLiveWindow();
    SDL_Window* probe = nullptr;
    if (window == nullptr) {
        probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        if (probe == nullptr) {
            *error = std::string("no OpenGL window could be made on the display (") +
                     SDL_GetError() + ")";
            return false;
        }
    }
    SDL_Window* const sdl = window != nullptr ? window->sdl : probe;
    *desktop = VideoOnWayland() ? WaylandLayout(sdl) : DesktopLayout(sdl);
    // A new context is current on its window.
    SDL_GLContext probeContext = probe != nullptr ? SDL_GL_CreateContext(probe) : nullptr;
    bool ok = window != nullptr ? MakeContextCurrent(window, error) : probeContext != nullptr;
    if (!ok) {
        *error = "no OpenGL context could be made on the display (" +
                 (window != nullptr ? *error : std::string(SDL_GetError())) + ")";
    }
    if (ok && !LoadGl(error)) {
        ok = false;
    }
    if (ok) {
        for (const DepthFormat& format : DepthFormats()) {
            if (DepthFormatWorks(format)) {
                depth->push_back(format.format);
            }
        }
    }
    if (probe != nullptr) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
        if (probeContext != nullptr) {
            SDL_GL_DeleteContext(probeContext);
        }
        SDL_DestroyWindow(probe);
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
    const platform::PixelLayout* desktop = nullptr;
    if (!platform::InitVideo(&error) || !platform::ProbeOpenGL(&depth, &desktop, &error)) {
        platform::SetFailureReason(error); // for the message that reports the failure
        return nullptr;
    }
    return new platform::Direct3D8(depth, desktop);
}

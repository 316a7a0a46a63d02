// The Direct3D 8 device: the calls, their arguments and Direct3D's state. Each clear and draw is
// recorded, with everything it reads, into the frame (frame.h), which has it carried out in
// OpenGL (gl_executor.h) into the back buffer (back_buffer.h) unless the frame asks for exactly
// what the back buffer already holds; Present ends the frame, has the swap chain show it
// (swap_chain.h) and begins the next one.
#include "d3d8_device.h"

#include <memory>
#include <string>
#include <vector>

#include "back_buffer.h"
#include "com.h"
#include "device_context.h"
#include "frame.h"
#include "gl_executor.h"
#include "reason.h"
#include "swap_chain.h"

namespace platform {
namespace {

constexpr D3DMATRIX Identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

class Direct3DDevice8 final : public ComObject<IDirect3DDevice8> {
public:
    Direct3DDevice8(IDirect3D8* owner, HWND window, const D3DPRESENT_PARAMETERS& parameters,
                    std::unique_ptr<DeviceContext> context)
        : owner_(owner), window_(window), parameters_(parameters), context_(std::move(context)) {
        owner_->AddRef();
        // Direct3D's initial states: depth test on exactly when there is a depth buffer,
        // lighting on, counter-clockwise triangles culled.
        depthTest_ = parameters_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    }

    // Makes the swap chain, the back buffer and what draws into it, in the device's context;
    // false when the driver cannot give them.
    bool MakeParts(SDL_Window* sdl, UINT refreshRate) {
        swapChain_ = SwapChain::Make(sdl, parameters_, refreshRate);
        backBuffer_ = swapChain_ != nullptr ? BackBuffer::Make(parameters_) : nullptr;
        if (backBuffer_ == nullptr) {
            return false;
        }
        executor_ = std::make_unique<GlExecutor>(*backBuffer_, depthTest_ == D3DZB_TRUE);
        frame_ = std::make_unique<Frame>(*executor_, parameters_.EnableAutoDepthStencil != FALSE);
        return true;
    }

    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override {
        switch (State) {
        case D3DRS_ZENABLE:
            if (Value != D3DZB_FALSE && Value != D3DZB_TRUE) {
                return D3DERR_INVALIDCALL; // w-buffering is not provided
            }
            depthTest_ = Value;
            return context_->MakeCurrent() ? D3D_OK : D3DERR_INVALIDCALL;
        case D3DRS_LIGHTING:
            lighting_ = Value != FALSE;
            return D3D_OK;
        case D3DRS_CULLMODE:
            if (Value != D3DCULL_NONE && Value != D3DCULL_CW && Value != D3DCULL_CCW) {
                return D3DERR_INVALIDCALL;
            }
            cullMode_ = Value;
            return context_->MakeCurrent() ? D3D_OK : D3DERR_INVALIDCALL;
        default:
            return D3DERR_INVALIDCALL; // a state the stand-in does not carry out
        }
    }

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override {
        if (pMatrix == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        switch (State) {
        case D3DTS_WORLD:
            world_ = *pMatrix;
            return D3D_OK;
        case D3DTS_VIEW:
            view_ = *pMatrix;
            return D3D_OK;
        case D3DTS_PROJECTION:
            projection_ = *pMatrix;
            return D3D_OK;
        default:
            return D3DERR_INVALIDCALL; // texture transforms are not provided
        }
    }

    HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                  DWORD) override {
        // The whole back buffer only; stencil is never provided.
        if (Count != 0 || pRects != nullptr || Flags == 0 ||
            (Flags & ~static_cast<DWORD>(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)) != 0 ||
            ((Flags & D3DCLEAR_ZBUFFER) && !parameters_.EnableAutoDepthStencil) ||
            !context_->MakeCurrent()) {
            return D3DERR_INVALIDCALL;
        }
        frame_->Append(ClearOperation{Flags, Color, Z});
        return D3D_OK;
    }

    HRESULT BeginScene() override {
        if (inScene_) {
            return D3DERR_INVALIDCALL;
        }
        inScene_ = true;
        return D3D_OK;
    }

    HRESULT EndScene() override {
        if (!inScene_) {
            return D3DERR_INVALIDCALL;
        }
        inScene_ = false;
        return D3D_OK;
    }

    HRESULT SetVertexShader(DWORD Handle) override {
        // Flexible vertex formats of a position with or without a diffuse colour; vertex
        // shaders, normals and texture coordinates are not provided.
        if (Handle != D3DFVF_XYZ && Handle != (D3DFVF_XYZ | D3DFVF_DIFFUSE)) {
            return D3DERR_INVALIDCALL;
        }
        vertexFormat_ = Handle;
        return D3D_OK;
    }

    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                            const void* pVertexStreamZeroData,
                            UINT VertexStreamZeroStride) override {
        const UINT vertexSize = (vertexFormat_ & D3DFVF_DIFFUSE) != 0 ? 16 : 12;
        std::size_t vertices = 0;
        if (!VerticesOf(PrimitiveType, PrimitiveCount, &vertices) || !inScene_ ||
            vertexFormat_ == 0 || PrimitiveCount == 0 || pVertexStreamZeroData == nullptr ||
            VertexStreamZeroStride < vertexSize || !context_->MakeCurrent()) {
            return D3DERR_INVALIDCALL;
        }
        const std::size_t bytes = (vertices - 1) * VertexStreamZeroStride + vertexSize;
        const DrawOperation draw{depthTest_,
                                 lighting_ ? DWORD{1} : DWORD{0},
                                 cullMode_,
                                 vertexFormat_,
                                 world_,
                                 view_,
                                 projection_,
                                 static_cast<DWORD>(PrimitiveType),
                                 PrimitiveCount,
                                 VertexStreamZeroStride,
                                 static_cast<UINT>(bytes)};
        frame_->Append(draw, pVertexStreamZeroData);
        return D3D_OK;
    }

    HRESULT GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type,
                          IDirect3DSurface8** ppBackBuffer) override;

    // Reads the back buffer as the frame's operations so far leave it (for a lock); false
    // when the back buffer cannot be read.
    bool ReadBackBuffer(std::vector<unsigned char>* pixels, INT* pitch) {
        if ((parameters_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) == 0 ||
            !context_->MakeCurrent()) {
            return false;
        }
        frame_->RunWaiting();
        backBuffer_->Read(pixels, pitch);
        return true;
    }

    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const RGNDATA* pDirtyRegion) override {
        // The whole back buffer onto the whole client area of the device's window.
        if (pSourceRect != nullptr || pDestRect != nullptr || hDestWindowOverride != NULL ||
            pDirtyRegion != nullptr) {
            return D3DERR_INVALIDCALL;
        }
        WindowRecord* window = LiveWindow(window_);
        if (window == nullptr || !context_->MakeCurrent()) {
            return D3DERR_INVALIDCALL;
        }
        const FrameEnd end = frame_->Finish();
        const HRESULT result = swapChain_->Present(*window, *backBuffer_, frame_->Record(), end);
        frame_->Begin(swapChain_->Held());
        return result;
    }

    PresentCounts Counts() const { return swapChain_->Counts(); }

private:
    ~Direct3DDevice8() override {
        // The drawing parts go with the context current where it still can be made so; the
        // window's native part, with the context's use of it, last.
        context_->MakeCurrent();
        frame_.reset();
        executor_.reset();
        backBuffer_.reset();
        swapChain_.reset();
        context_.reset();
        owner_->Release();
    }

    IDirect3D8* owner_;
    HWND window_;
    D3DPRESENT_PARAMETERS parameters_;
    std::unique_ptr<DeviceContext> context_;
    std::unique_ptr<SwapChain> swapChain_;
    std::unique_ptr<BackBuffer> backBuffer_;
    std::unique_ptr<GlExecutor> executor_;
    std::unique_ptr<Frame> frame_;
    // The states and transforms the next draw is drawn with.
    DWORD depthTest_ = D3DZB_FALSE;
    bool lighting_ = true;
    DWORD cullMode_ = D3DCULL_CCW;
    D3DMATRIX world_ = Identity;
    D3DMATRIX view_ = Identity;
    D3DMATRIX projection_ = Identity;
    DWORD vertexFormat_ = 0;
    bool inScene_ = false;
};

// The device's back buffer as a surface: locked for reading only, and only where the device
// was made with a lockable back buffer. It holds a reference on the device.
class BackBufferSurface final : public ComObject<IDirect3DSurface8> {
public:
    explicit BackBufferSurface(Direct3DDevice8* device) : device_(device) { device_->AddRef(); }

    HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override {
        if (pLockedRect == nullptr || pRect != nullptr || (Flags & D3DLOCK_READONLY) == 0 ||
            locked_ || !device_->ReadBackBuffer(&pixels_, &pLockedRect->Pitch)) {
            return D3DERR_INVALIDCALL;
        }
        pLockedRect->pBits = pixels_.data();
        locked_ = true;
        return D3D_OK;
    }

    HRESULT UnlockRect() override {
        if (!locked_) {
            return D3DERR_INVALIDCALL;
        }
        locked_ = false;
        return D3D_OK;
    }

private:
    ~BackBufferSurface() override { device_->Release(); }

    Direct3DDevice8* device_;
    std::vector<unsigned char> pixels_;
    bool locked_ = false;
};

HRESULT Direct3DDevice8::GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type,
                                       IDirect3DSurface8** ppBackBuffer) {
    if (ppBackBuffer == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *ppBackBuffer = nullptr;
    if (BackBuffer != 0 || Type != D3DBACKBUFFER_TYPE_MONO) {
        return D3DERR_INVALIDCALL;
    }
    *ppBackBuffer = new BackBufferSurface(this);
    return D3D_OK;
}

} // namespace

HRESULT MakeDevice(IDirect3D8* owner, WindowRecord* window, const D3DPRESENT_PARAMETERS& parameters,
                   UINT refreshRate, IDirect3DDevice8** device) {
    std::string error;
    std::unique_ptr<DeviceContext> context = DeviceContext::Open(window, &error);
    if (context == nullptr) {
        SetFailureReason(error);
        return D3DERR_NOTAVAILABLE;
    }
    auto* made = new Direct3DDevice8(owner, window->handle, parameters, std::move(context));
    if (!made->MakeParts(window->sdl, refreshRate)) {
        made->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *device = made;
    return D3D_OK;
}

bool CountsOf(IDirect3DDevice8* device, PresentCounts* counts) {
    const auto* ours = dynamic_cast<const Direct3DDevice8*>(device);
    if (ours == nullptr) {
        return false;
    }
    *counts = ours->Counts();
    return true;
}

} // namespace platform

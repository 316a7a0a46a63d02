// The Direct3D 8 device: Direct3D's fixed-function drawing rules carried out by OpenGL's. It
// draws into its swap chain's back buffer (swap_chain.h), which Present shows.
//
// - The back buffer is stored top row first, like Direct3D's (and the window's): the device
//   draws it upside down.
// - Matrices are row-major for row vectors; OpenGL reads the same sixteen floats column-major
//   for column vectors, so each loads as it lies and world * view * projection keeps its order.
// - Direct3D's clip space has depth 0..w where OpenGL's has -w..w, and it samples pixels at
//   integer coordinates where OpenGL samples at their centres: one matrix in front of the
//   projection remaps depth, turns the rows over and shifts by half a pixel.
// - D3DCOLOR is 0xAARRGGBB, which lies in memory as the bytes B, G, R, A: OpenGL's BGRA.
#include "d3d8_device.h"

#include <memory>
#include <string>

#include "com.h"
#include "gl.h"
#include "reason.h"
#include "swap_chain.h"
#include "video.h"

namespace platform {
namespace {

constexpr D3DMATRIX Identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

class Direct3DDevice8 final : public ComObject<IDirect3DDevice8> {
public:
    Direct3DDevice8(IDirect3D8* owner, WindowRecord* window,
                    const D3DPRESENT_PARAMETERS& parameters, UINT refreshRate)
        : owner_(owner), window_(window->handle), context_(window->context),
          parameters_(parameters), refreshRate_(refreshRate) {
        owner_->AddRef();
        ++window->deviceUsers;
        // Direct3D's initial states: depth test on exactly when there is a depth buffer,
        // lighting on, counter-clockwise triangles culled.
        depthTest_ = parameters_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    }

    // Makes the swap chain, whose back buffer the device draws into, and sets the drawing
    // state up; false when the driver cannot give the back buffer.
    bool CreateSwapChain(SDL_Window* sdl) {
        swapChain_ = SwapChain::Make(sdl, parameters_, refreshRate_);
        if (swapChain_ == nullptr) {
            return false;
        }
        gl.Viewport(0, 0, static_cast<GLsizei>(parameters_.BackBufferWidth),
                    static_cast<GLsizei>(parameters_.BackBufferHeight));
        gl.ShadeModel(GL_SMOOTH);
        gl.DepthFunc(GL_LEQUAL);
        gl.Disable(GL_LIGHTING); // Direct3D's lighting without lights is done here, not by GL
        // Every draw has positions; colours come and go (the context may have served an
        // earlier device, so its arrays are set here rather than assumed).
        gl.EnableClientState(GL_VERTEX_ARRAY);
        gl.DisableClientState(GL_COLOR_ARRAY);
        ApplyDepthTest();
        ApplyCulling();
        return true;
    }

    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override {
        switch (State) {
        case D3DRS_ZENABLE:
            if (Value != D3DZB_FALSE && Value != D3DZB_TRUE) {
                return D3DERR_INVALIDCALL; // w-buffering is not provided
            }
            depthTest_ = Value;
            return MakeCurrent() ? (ApplyDepthTest(), D3D_OK) : D3DERR_INVALIDCALL;
        case D3DRS_LIGHTING:
            lighting_ = Value != FALSE;
            return D3D_OK;
        case D3DRS_CULLMODE:
            if (Value != D3DCULL_NONE && Value != D3DCULL_CW && Value != D3DCULL_CCW) {
                return D3DERR_INVALIDCALL;
            }
            cullMode_ = Value;
            return MakeCurrent() ? (ApplyCulling(), D3D_OK) : D3DERR_INVALIDCALL;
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
            matricesLoaded_ = false;
            return D3D_OK;
        case D3DTS_VIEW:
            view_ = *pMatrix;
            matricesLoaded_ = false;
            return D3D_OK;
        case D3DTS_PROJECTION:
            projection_ = *pMatrix;
            matricesLoaded_ = false;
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
            ((Flags & D3DCLEAR_ZBUFFER) && !parameters_.EnableAutoDepthStencil) || !MakeCurrent()) {
            return D3DERR_INVALIDCALL;
        }
        GLbitfield mask = 0;
        if ((Flags & D3DCLEAR_TARGET) && gl.ClearTexImage != nullptr) {
            // The colour lies in memory as B, G, R, A bytes. Filled in place, where a drawn clear
            // goes through the rasteriser tile by tile.
            gl.ClearTexImage(swapChain_->ColourBuffer(), 0, GL_BGRA, GL_UNSIGNED_BYTE, &Color);
        } else if (Flags & D3DCLEAR_TARGET) {
            gl.ClearColor(static_cast<float>((Color >> 16) & 0xFF) / 255.0f,
                          static_cast<float>((Color >> 8) & 0xFF) / 255.0f,
                          static_cast<float>(Color & 0xFF) / 255.0f,
                          static_cast<float>(Color >> 24) / 255.0f);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (Flags & D3DCLEAR_ZBUFFER) {
            gl.ClearDepth(static_cast<double>(Z));
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if (mask != 0) {
            gl.Clear(mask);
        }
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
        const bool diffuse = (vertexFormat_ & D3DFVF_DIFFUSE) != 0;
        const UINT vertexSize = diffuse ? 16 : 12;
        GLenum mode = 0;
        UINT vertices = 0;
        // Triangles only: Direct3D's point and line rasterisation is not carried out.
        switch (PrimitiveType) {
        case D3DPT_TRIANGLELIST:
            mode = GL_TRIANGLES;
            vertices = PrimitiveCount * 3;
            break;
        case D3DPT_TRIANGLESTRIP:
            mode = GL_TRIANGLE_STRIP;
            vertices = PrimitiveCount + 2;
            break;
        case D3DPT_TRIANGLEFAN:
            mode = GL_TRIANGLE_FAN;
            vertices = PrimitiveCount + 2;
            break;
        default:
            return D3DERR_INVALIDCALL;
        }
        if (!inScene_ || vertexFormat_ == 0 || PrimitiveCount == 0 ||
            pVertexStreamZeroData == nullptr || VertexStreamZeroStride < vertexSize ||
            !MakeCurrent()) {
            return D3DERR_INVALIDCALL;
        }
        // OpenGL state is set only where it differs from what the last draw left: a frame of
        // the same draw with the same matrices sets nothing but the vertex data's address.
        if (!matricesLoaded_) {
            LoadMatrices();
            matricesLoaded_ = true;
        }
        const auto* bytes = static_cast<const unsigned char*>(pVertexStreamZeroData);
        const GLsizei stride = static_cast<GLsizei>(VertexStreamZeroStride);
        gl.VertexPointer(3, GL_FLOAT, stride, bytes);
        if (lighting_) {
            // Lighting with no lights, no normals and no ambient light leaves every vertex
            // black, as Direct3D computes it.
            UseColourArray(false);
            gl.Color4ub(0, 0, 0, 255);
        } else if (diffuse) {
            UseColourArray(true);
            gl.ColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, bytes + 12);
        } else {
            UseColourArray(false);
            gl.Color4ub(255, 255, 255, 255); // a vertex without colour is opaque white
        }
        gl.DrawArrays(mode, 0, static_cast<GLsizei>(vertices));
        return D3D_OK;
    }

    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const RGNDATA* pDirtyRegion) override {
        // The whole back buffer onto the whole client area of the device's window.
        if (pSourceRect != nullptr || pDestRect != nullptr || hDestWindowOverride != NULL ||
            pDirtyRegion != nullptr) {
            return D3DERR_INVALIDCALL;
        }
        WindowRecord* window = LiveWindow(window_);
        if (window == nullptr || !MakeCurrent()) {
            return D3DERR_INVALIDCALL;
        }
        return swapChain_->Present(*window);
    }

private:
    ~Direct3DDevice8() override {
        // The back buffer goes with the context current where it still can be made so.
        MakeCurrent();
        swapChain_.reset();
        ReleaseWindowUse(window_);
        owner_->Release();
    }

    // The window's context is the device's; it outlives a destroyed window until the device
    // is released.
    bool MakeCurrent() {
        if (SDL_GL_GetCurrentContext() == context_) {
            return true;
        }
        WindowRecord* window = DrawableWindow(window_);
        return window != nullptr && SDL_GL_MakeCurrent(window->sdl, context_) == 0;
    }

    void ApplyDepthTest() {
        if (depthTest_ == D3DZB_TRUE) {
            gl.Enable(GL_DEPTH_TEST);
        } else {
            gl.Disable(GL_DEPTH_TEST);
        }
    }

    void ApplyCulling() {
        // Direct3D culls the winding it names as seen on the screen. The back buffer is drawn
        // upside down, so a winding counter-clockwise on the screen is clockwise to OpenGL.
        if (cullMode_ == D3DCULL_NONE) {
            gl.Disable(GL_CULL_FACE);
            return;
        }
        gl.Enable(GL_CULL_FACE);
        gl.FrontFace(GL_CCW);
        gl.CullFace(cullMode_ == D3DCULL_CCW ? GL_BACK : GL_FRONT);
    }

    void UseColourArray(bool use) {
        if (use != colourArray_) {
            if (use) {
                gl.EnableClientState(GL_COLOR_ARRAY);
            } else {
                gl.DisableClientState(GL_COLOR_ARRAY);
            }
            colourArray_ = use;
        }
    }

    void LoadMatrices() {
        const float width = static_cast<float>(parameters_.BackBufferWidth);
        const float height = static_cast<float>(parameters_.BackBufferHeight);
        // Column-major, acting on column vectors. y' = -y draws the image upside down, so that
        // the back buffer lies top row first like Direct3D's (and the window's). x += w/width and
        // y' += w/height then move it half a pixel right and down on the screen, so that
        // OpenGL's sample at a pixel's centre falls where Direct3D samples; z' = 2z - w maps
        // depth 0..w onto -w..w.
        // clang-format off
        const float toOpenGl[16] = {
            1,            0,             0,  0,  // column 1
            0,            -1,            0,  0,  // column 2
            0,            0,             2,  0,  // column 3
            1.0f / width, 1.0f / height, -1, 1}; // column 4
        // clang-format on
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadMatrixf(toOpenGl);
        gl.MultMatrixf(&projection_.m[0][0]);
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadMatrixf(&view_.m[0][0]);
        gl.MultMatrixf(&world_.m[0][0]);
    }

    IDirect3D8* owner_;
    HWND window_;
    SDL_GLContext context_;
    D3DPRESENT_PARAMETERS parameters_;
    UINT refreshRate_;
    std::unique_ptr<SwapChain> swapChain_;
    DWORD depthTest_ = D3DZB_FALSE;
    bool lighting_ = true;
    DWORD cullMode_ = D3DCULL_CCW;
    D3DMATRIX world_ = Identity;
    D3DMATRIX view_ = Identity;
    D3DMATRIX projection_ = Identity;
    DWORD vertexFormat_ = 0;
    bool matricesLoaded_ = false; // the GL matrices are world, view and projection's
    bool colourArray_ = false;    // GL_COLOR_ARRAY is enabled
    bool inScene_ = false;
};

} // namespace

HRESULT CreateDevice(IDirect3D8* owner, WindowRecord* window,
                     const D3DPRESENT_PARAMETERS& parameters, UINT refreshRate,
                     IDirect3DDevice8** device) {
    std::string error;
    if (!MakeContextCurrent(window, &error) || !LoadGl(&error) || !AcceptsDeviceVertices(&error)) {
        SetFailureReason(error);
        return D3DERR_NOTAVAILABLE;
    }
    auto* made = new Direct3DDevice8(owner, window, parameters, refreshRate);
    if (!made->CreateSwapChain(window->sdl)) {
        made->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *device = made;
    return D3D_OK;
}

} // namespace platform

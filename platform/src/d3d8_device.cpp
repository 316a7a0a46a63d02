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
// - Each clear and draw is recorded, with everything it reads, into the frame's record. A frame
//   that asks for exactly what left the back buffer as it is (the swap chain keeps that frame's
//   record) is not drawn again: while a frame's record is the start of that one, its clears and
//   draws wait; the first that differs has them all carried out, and from then on each is
//   carried out at once. One that ends up the same is shown as the back buffer already has it.
#include "d3d8_device.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "com.h"
#include "gl.h"
#include "reason.h"
#include "swap_chain.h"
#include "video.h"

namespace platform {
namespace {

constexpr D3DMATRIX Identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// The operations of a frame's record: a tag, then the operation's fields as they lie.
enum class Operation : std::uint32_t { Clear = 1, Draw = 2 };

struct ClearOperation {
    DWORD flags;
    D3DCOLOR colour;
    float z;
};

// A draw with every state it is drawn with, followed in the record by the vertex bytes it
// reads (rounded up to whole words, with zeros).
struct DrawOperation {
    DWORD depthTest;
    DWORD lighting;
    DWORD cullMode;
    DWORD vertexFormat;
    D3DMATRIX world;
    D3DMATRIX view;
    D3DMATRIX projection;
    DWORD primitiveType;
    UINT primitiveCount;
    UINT stride;
    UINT vertexBytes;
};
static_assert(sizeof(ClearOperation) == 12 && sizeof(DrawOperation) == 16 + 3 * 64 + 16,
              "records compare byte for byte: no padding");

// The OpenGL mode and vertex count of a Direct3D primitive type and count; false for types the
// device does not draw (Direct3D's point and line rasterisation is not carried out).
bool TriangleMode(D3DPRIMITIVETYPE type, UINT count, GLenum* mode, std::size_t* vertices) {
    switch (type) {
    case D3DPT_TRIANGLELIST:
        *mode = GL_TRIANGLES;
        *vertices = std::size_t{count} * 3;
        return true;
    case D3DPT_TRIANGLESTRIP:
        *mode = GL_TRIANGLE_STRIP;
        *vertices = std::size_t{count} + 2;
        return true;
    case D3DPT_TRIANGLEFAN:
        *mode = GL_TRIANGLE_FAN;
        *vertices = std::size_t{count} + 2;
        return true;
    default:
        return false;
    }
}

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
        ApplyDepthTest(depthTest_);
        ApplyCulling(cullMode_);
        StartFrame();
        return true;
    }

    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override {
        switch (State) {
        case D3DRS_ZENABLE:
            if (Value != D3DZB_FALSE && Value != D3DZB_TRUE) {
                return D3DERR_INVALIDCALL; // w-buffering is not provided
            }
            depthTest_ = Value;
            return MakeCurrent() ? D3D_OK : D3DERR_INVALIDCALL;
        case D3DRS_LIGHTING:
            lighting_ = Value != FALSE;
            return D3D_OK;
        case D3DRS_CULLMODE:
            if (Value != D3DCULL_NONE && Value != D3DCULL_CW && Value != D3DCULL_CCW) {
                return D3DERR_INVALIDCALL;
            }
            cullMode_ = Value;
            return MakeCurrent() ? D3D_OK : D3DERR_INVALIDCALL;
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
            ((Flags & D3DCLEAR_ZBUFFER) && !parameters_.EnableAutoDepthStencil) || !MakeCurrent()) {
            return D3DERR_INVALIDCALL;
        }
        // The frame stands on its own if it starts by clearing the colour, as long as no draw
        // tests depth before the depth buffer is cleared too.
        if (frame_.bytes.empty()) {
            startsWithClear_ = (Flags & D3DCLEAR_TARGET) != 0;
        }
        depthCleared_ = depthCleared_ || (Flags & D3DCLEAR_ZBUFFER) != 0;
        const ClearOperation clear{Flags, Color, Z};
        Record(Operation::Clear, &clear, sizeof clear, nullptr, 0);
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
        GLenum mode = 0;
        std::size_t vertices = 0;
        if (!TriangleMode(PrimitiveType, PrimitiveCount, &mode, &vertices) || !inScene_ ||
            vertexFormat_ == 0 || PrimitiveCount == 0 || pVertexStreamZeroData == nullptr ||
            VertexStreamZeroStride < vertexSize || !MakeCurrent()) {
            return D3DERR_INVALIDCALL;
        }
        if (frame_.bytes.empty() ||
            (depthTest_ == D3DZB_TRUE && parameters_.EnableAutoDepthStencil && !depthCleared_)) {
            readsEarlierFrames_ = true;
        }
        // The vertices are read during the call, as the caller may change them right after.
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
        Record(Operation::Draw, &draw, sizeof draw, pVertexStreamZeroData, bytes);
        return D3D_OK;
    }

    HRESULT GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type,
                          IDirect3DSurface8** ppBackBuffer) override;

    // Reads the back buffer as the frame's operations so far leave it (for a lock); false
    // when the back buffer cannot be read.
    bool ReadBackBuffer(std::vector<unsigned char>* pixels, INT* pitch) {
        if ((parameters_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) == 0 || !MakeCurrent()) {
            return false;
        }
        if (waiting_ && !frame_.bytes.empty()) {
            CarryOutWaiting();
        }
        swapChain_->Read(pixels, pitch);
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
        if (window == nullptr || !MakeCurrent()) {
            return D3DERR_INVALIDCALL;
        }
        FinishFrame();
        const HRESULT result = swapChain_->Present(*window);
        StartFrame();
        return result;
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

    // A new frame's record, compared with the frame the back buffer holds, if it is known.
    void StartFrame() {
        frame_.bytes.clear();
        frame_.selfContained = false;
        startsWithClear_ = false;
        depthCleared_ = false;
        readsEarlierFrames_ = false;
        drawing_ = false;
        held_ = swapChain_->Held();
        waiting_ = held_ != nullptr;
    }

    // Appends an operation to the frame's record. While the record is the start of the held
    // frame's, the operation waits; otherwise it is carried out, with any that waited.
    void Record(Operation operation, const void* fields, std::size_t size, const void* data,
                std::size_t dataSize) {
        std::vector<unsigned char>& bytes = frame_.bytes;
        const std::size_t start = bytes.size();
        const std::size_t padded = (dataSize + 3) & ~std::size_t{3};
        bytes.resize(start + sizeof operation + size + padded);
        unsigned char* at = bytes.data() + start;
        std::memcpy(at, &operation, sizeof operation);
        std::memcpy(at + sizeof operation, fields, size);
        if (dataSize != 0) {
            std::memcpy(at + sizeof operation + size, data, dataSize);
            std::memset(at + sizeof operation + size + dataSize, 0, padded - dataSize);
        }
        if (waiting_) {
            const std::vector<unsigned char>& held = held_->bytes;
            if (bytes.size() <= held.size() &&
                std::memcmp(held.data() + start, at, bytes.size() - start) == 0) {
                return;
            }
            CarryOutWaiting();
            return;
        }
        CarryOut(start);
    }

    // The operations that waited are carried out now, and every one after them at once.
    void CarryOutWaiting() {
        waiting_ = false;
        for (std::size_t at = 0; at < frame_.bytes.size();) {
            at = CarryOut(at);
        }
    }

    // Ends the frame: it is carried out unless it asked for what the back buffer holds.
    void FinishFrame() {
        if (frame_.bytes.empty()) {
            return; // nothing drawn: the back buffer holds what it held
        }
        if (waiting_ && frame_.bytes.size() == held_->bytes.size()) {
            return; // the same frame as the one held: its image is already there
        }
        if (waiting_) {
            CarryOutWaiting();
        }
        frame_.selfContained = startsWithClear_ && !readsEarlierFrames_;
        swapChain_->BackBufferHolds(frame_);
    }

    // Carries out the operation recorded at this offset; returns the offset of the next.
    std::size_t CarryOut(std::size_t offset) {
        if (!drawing_) {
            swapChain_->BackBufferChanged();
            drawing_ = true;
        }
        const unsigned char* at = frame_.bytes.data() + offset;
        Operation operation{};
        std::memcpy(&operation, at, sizeof operation);
        at += sizeof operation;
        if (operation == Operation::Clear) {
            ClearOperation clear{};
            std::memcpy(&clear, at, sizeof clear);
            CarryOutClear(clear);
            return offset + sizeof operation + sizeof clear;
        }
        DrawOperation draw{};
        std::memcpy(&draw, at, sizeof draw);
        CarryOutDraw(draw, at + sizeof draw);
        return offset + sizeof operation + sizeof draw + ((draw.vertexBytes + 3u) & ~3u);
    }

    void CarryOutClear(const ClearOperation& clear) {
        GLbitfield mask = 0;
        if ((clear.flags & D3DCLEAR_TARGET) && gl.ClearTexImage != nullptr) {
            // The colour lies in memory as B, G, R, A bytes. Filled in place, where a drawn clear
            // goes through the rasteriser tile by tile.
            gl.ClearTexImage(swapChain_->ColourBuffer(), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                             &clear.colour);
        } else if (clear.flags & D3DCLEAR_TARGET) {
            gl.ClearColor(static_cast<float>((clear.colour >> 16) & 0xFF) / 255.0f,
                          static_cast<float>((clear.colour >> 8) & 0xFF) / 255.0f,
                          static_cast<float>(clear.colour & 0xFF) / 255.0f,
                          static_cast<float>(clear.colour >> 24) / 255.0f);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (clear.flags & D3DCLEAR_ZBUFFER) {
            gl.ClearDepth(static_cast<double>(clear.z));
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if (mask != 0) {
            gl.Clear(mask);
        }
    }

    // OpenGL state is set only where it differs from what the last draw left: a frame of the
    // same draw with the same matrices sets nothing but the vertex data's address.
    void CarryOutDraw(const DrawOperation& draw, const unsigned char* vertices) {
        if (draw.depthTest != appliedDepthTest_) {
            ApplyDepthTest(draw.depthTest);
        }
        if (draw.cullMode != appliedCullMode_) {
            ApplyCulling(draw.cullMode);
        }
        if (!matricesLoaded_ || std::memcmp(&draw.world, &loaded_.world, sizeof loaded_) != 0) {
            std::memcpy(&loaded_.world, &draw.world, sizeof loaded_);
            LoadMatrices();
            matricesLoaded_ = true;
        }
        GLenum mode = 0;
        std::size_t count = 0;
        TriangleMode(static_cast<D3DPRIMITIVETYPE>(draw.primitiveType), draw.primitiveCount, &mode,
                     &count);
        const GLsizei stride = static_cast<GLsizei>(draw.stride);
        gl.VertexPointer(3, GL_FLOAT, stride, vertices);
        if (draw.lighting) {
            // Lighting with no lights, no normals and no ambient light leaves every vertex
            // black, as Direct3D computes it.
            UseColourArray(false);
            gl.Color4ub(0, 0, 0, 255);
        } else if (draw.vertexFormat & D3DFVF_DIFFUSE) {
            UseColourArray(true);
            gl.ColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, vertices + 12);
        } else {
            UseColourArray(false);
            gl.Color4ub(255, 255, 255, 255); // a vertex without colour is opaque white
        }
        gl.DrawArrays(mode, 0, static_cast<GLsizei>(count));
    }

    void ApplyDepthTest(DWORD depthTest) {
        if (depthTest == D3DZB_TRUE) {
            gl.Enable(GL_DEPTH_TEST);
        } else {
            gl.Disable(GL_DEPTH_TEST);
        }
        appliedDepthTest_ = depthTest;
    }

    void ApplyCulling(DWORD cullMode) {
        appliedCullMode_ = cullMode;
        // Direct3D culls the winding it names as seen on the screen. The back buffer is drawn
        // upside down, so a winding counter-clockwise on the screen is clockwise to OpenGL.
        if (cullMode == D3DCULL_NONE) {
            gl.Disable(GL_CULL_FACE);
            return;
        }
        gl.Enable(GL_CULL_FACE);
        gl.FrontFace(GL_CCW);
        gl.CullFace(cullMode == D3DCULL_CCW ? GL_BACK : GL_FRONT);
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
        gl.MultMatrixf(&loaded_.projection.m[0][0]);
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadMatrixf(&loaded_.view.m[0][0]);
        gl.MultMatrixf(&loaded_.world.m[0][0]);
    }

    IDirect3D8* owner_;
    HWND window_;
    SDL_GLContext context_;
    D3DPRESENT_PARAMETERS parameters_;
    UINT refreshRate_;
    std::unique_ptr<SwapChain> swapChain_;
    // The states and transforms the next draw is drawn with.
    DWORD depthTest_ = D3DZB_FALSE;
    bool lighting_ = true;
    DWORD cullMode_ = D3DCULL_CCW;
    D3DMATRIX world_ = Identity;
    D3DMATRIX view_ = Identity;
    D3DMATRIX projection_ = Identity;
    DWORD vertexFormat_ = 0;
    bool inScene_ = false;
    // What OpenGL was last given.
    DWORD appliedDepthTest_ = D3DZB_FALSE;
    DWORD appliedCullMode_ = D3DCULL_CCW;
    struct {
        D3DMATRIX world;
        D3DMATRIX view;
        D3DMATRIX projection;
    } loaded_{};
    bool matricesLoaded_ = false; // the GL matrices are loaded_'s
    bool colourArray_ = false;    // GL_COLOR_ARRAY is enabled
    // The frame being recorded, and what is known of it so far.
    FrameRecord frame_;
    bool startsWithClear_ = false;
    bool depthCleared_ = false;
    bool readsEarlierFrames_ = false;
    bool drawing_ = false;              // an operation of it has been carried out
    const FrameRecord* held_ = nullptr; // the frame the back buffer holds, or null
    bool waiting_ = false;              // the record so far is the start of held_'s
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

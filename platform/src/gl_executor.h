// Carries a frame's operations out in OpenGL, with Direct3D's fixed-function drawing rules:
//
// - The back buffer is stored top row first, like Direct3D's (and the window's): it is drawn
//   upside down.
// - Matrices are row-major for row vectors; OpenGL reads the same sixteen floats column-major
//   for column vectors, so each loads as it lies and world * view * projection keeps its order.
// - Direct3D's clip space has depth 0..w where OpenGL's has -w..w, and it samples pixels at
//   integer coordinates where OpenGL samples at their centres: one matrix in front of the
//   projection remaps depth, turns the rows over and shifts by half a pixel.
// - D3DCOLOR is 0xAARRGGBB, which lies in memory as the bytes B, G, R, A: OpenGL's BGRA.
//
// OpenGL state: while the device draws, the executor alone sets the context's fixed-function
// state (viewport, shading, depth function and test, culling, lighting, matrices, vertex arrays
// and colour), so it sets the depth test, culling, matrices and colour array only where they
// differ from what it last set. It binds the back buffer as the draw framebuffer before each
// operation: the framebuffer bindings belong to whoever reads or presents in between.
#pragma once

#include <d3d8.h>

#include "back_buffer.h"
#include "frame.h"
#include "gl.h"

namespace platform {

class GlExecutor final : public FrameExecutor {
public:
    // Sets up the current context's drawing state for drawing into this back buffer: Direct3D's
    // initial states (a depth test exactly when depthTest, counter-clockwise triangles culled).
    GlExecutor(const BackBuffer& backBuffer, bool depthTest);

    void Clear(const ClearOperation& clear) override;
    void Draw(const DrawOperation& draw, const unsigned char* vertices) override;

private:
    void ApplyDepthTest(DWORD depthTest);
    void ApplyCulling(DWORD cullMode);
    void UseColourArray(bool use);
    void LoadMatrices();

    const BackBuffer& backBuffer_;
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
};

} // namespace platform

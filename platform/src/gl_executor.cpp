#include "gl_executor.h"

#include <cstring>

namespace platform {
namespace {

// The OpenGL mode of a Direct3D primitive type the device draws.
GLenum ModeOf(DWORD primitiveType) {
    switch (primitiveType) {
    case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
    default:
        return GL_TRIANGLES;
    }
}

} // namespace

GlExecutor::GlExecutor(const BackBuffer& backBuffer, bool depthTest) : backBuffer_(backBuffer) {
    gl.Viewport(0, 0, backBuffer.Width(), backBuffer.Height());
    gl.ShadeModel(GL_SMOOTH);
    gl.DepthFunc(GL_LEQUAL);
    gl.Disable(GL_LIGHTING); // Direct3D's lighting without lights is done here, not by GL
    // Every draw has positions; colours come and go (the context may have served an earlier
    // device, so its arrays are set here rather than assumed).
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.DisableClientState(GL_COLOR_ARRAY);
    ApplyDepthTest(depthTest ? D3DZB_TRUE : D3DZB_FALSE);
    ApplyCulling(D3DCULL_CCW);
}

void GlExecutor::Clear(const ClearOperation& clear) {
    backBuffer_.BindForDrawing();
    GLbitfield mask = 0;
    if ((clear.flags & D3DCLEAR_TARGET) && gl.ClearTexImage != nullptr) {
        // The colour lies in memory as B, G, R, A bytes. Filled in place, where a drawn clear
        // goes through the rasteriser tile by tile.
        gl.ClearTexImage(backBuffer_.ColourTexture(), 0, GL_BGRA, GL_UNSIGNED_BYTE, &clear.colour);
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

// A frame of the same draw with the same matrices sets nothing but the vertex data's address.
void GlExecutor::Draw(const DrawOperation& draw, const unsigned char* vertices) {
    backBuffer_.BindForDrawing();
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
    std::size_t count = 0;
    VerticesOf(static_cast<D3DPRIMITIVETYPE>(draw.primitiveType), draw.primitiveCount, &count);
    const GLsizei stride = static_cast<GLsizei>(draw.stride);
    gl.VertexPointer(3, GL_FLOAT, stride, vertices);
    if (draw.lighting) {
        // Lighting with no lights, no normals and no ambient light leaves every vertex black,
        // as Direct3D computes it.
        UseColourArray(false);
        gl.Color4ub(0, 0, 0, 255);
    } else if (draw.vertexFormat & D3DFVF_DIFFUSE) {
        UseColourArray(true);
        gl.ColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, vertices + 12);
    } else {
        UseColourArray(false);
        gl.Color4ub(255, 255, 255, 255); // a vertex without colour is opaque white
    }
    gl.DrawArrays(ModeOf(draw.primitiveType), 0, static_cast<GLsizei>(count));
}

void GlExecutor::ApplyDepthTest(DWORD depthTest) {
    if (depthTest == D3DZB_TRUE) {
        gl.Enable(GL_DEPTH_TEST);
    } else {
        gl.Disable(GL_DEPTH_TEST);
    }
    appliedDepthTest_ = depthTest;
}

void GlExecutor::ApplyCulling(DWORD cullMode) {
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

void GlExecutor::UseColourArray(bool use) {
    if (use != colourArray_) {
        if (use) {
            gl.EnableClientState(GL_COLOR_ARRAY);
        } else {
            gl.DisableClientState(GL_COLOR_ARRAY);
        }
        colourArray_ = use;
    }
}

void GlExecutor::LoadMatrices() {
    const float width = static_cast<float>(backBuffer_.Width());
    const float height = static_cast<float>(backBuffer_.Height());
    // Column-major, acting on column vectors. y' = -y draws the image upside down, so that the
    // back buffer lies top row first like Direct3D's (and the window's). x += w/width and
    // y' += w/height then move it half a pixel right and down on the screen, so that OpenGL's
    // sample at a pixel's centre falls where Direct3D samples; z' = 2z - w maps depth 0..w onto
    // -w..w.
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

} // namespace platform

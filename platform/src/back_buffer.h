// The device's back buffer: a framebuffer object of the size and format the device was made
// with, with its own depth buffer when one was asked for, stored top row first like Direct3D's
// (and the window's); and the buffer it is stretched into for a window of another size.
//
// OpenGL state: each call binds the framebuffers it uses itself and leaves them bound as it says;
// none relies on a binding or pixel-pack setting that another part left.
#pragma once

#include <d3d8.h>

#include <memory>
#include <vector>

#include "gl.h"

namespace platform {

class BackBuffer {
public:
    // Makes the back buffer in the current context, leaving no framebuffer, texture or
    // renderbuffer bound; null when the driver cannot give it.
    static std::unique_ptr<BackBuffer> Make(const D3DPRESENT_PARAMETERS& parameters);
    // Frees it if the context it was made in is current (the device makes it so where it still
    // can).
    ~BackBuffer();
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;

    GLsizei Width() const { return width_; }
    GLsizei Height() const { return height_; }
    // The colour buffer's texture, for clearing it in place.
    GLuint ColourTexture() const { return colourTexture_; }

    // Binds the back buffer as the draw framebuffer.
    void BindForDrawing() const;
    // Binds the back buffer as the read framebuffer.
    void BindForReading() const;
    // Reads the back buffer, top row first, in its format's own layout, with pixel packing of
    // its own (rows one after the other). pitch is the bytes from one row to the next. Leaves
    // the back buffer bound for reading.
    void Read(std::vector<unsigned char>* pixels, INT* pitch) const;
    // Copies the back buffer upright onto the window's own framebuffer at this size, filtered
    // where the sizes differ. Leaves the back buffer bound for reading and the window's
    // framebuffer for drawing.
    void BlitToWindow(int width, int height) const;
    // Stretches the back buffer with filtering into a buffer of this size, top row first as it
    // lies, and binds that buffer for reading (and drawing).
    void StretchForReading(int width, int height);

private:
    BackBuffer(const D3DPRESENT_PARAMETERS& parameters);

    SDL_GLContext context_;
    GLsizei width_;
    GLsizei height_;
    D3DFORMAT format_;
    D3DFORMAT depthFormat_;
    bool depth_;
    GLuint framebuffer_ = 0;
    GLuint colourTexture_ = 0;
    GLuint depthBuffer_ = 0;
    GLuint stretchFramebuffer_ = 0;
    GLuint stretchBuffer_ = 0;
    int stretchWidth_ = 0;
    int stretchHeight_ = 0;
};

} // namespace platform

/*
 * Keeps a Direct3D-style back buffer as an OpenGL framebuffer with a colour texture and, on
 * request, a depth renderbuffer. Make builds it; drawing goes in through BindForDrawing, and the
 * image leaves by Read as bytes, by BlitToWindow, or by StretchForReading as a scaled copy. Row 0
 * of the buffer is the top of the image, the reverse of the window's framebuffer. These calls
 * rebind GL's framebuffers and do not restore the earlier bindings.
 */
#include "back_buffer.h"

#include "formats.h"

namespace platform {

// Creates no GL object; it records the current context, which the destructor compares before
// deleting.
BackBuffer::BackBuffer(const D3DPRESENT_PARAMETERS& parameters)
    : context_(SDL_GL_GetCurrentContext()),
      width_(static_cast<GLsizei>(parameters.BackBufferWidth)),
      height_(static_cast<GLsizei>(parameters.BackBufferHeight)),
      format_(parameters.BackBufferFormat), depthFormat_(parameters.AutoDepthStencilFormat),
      depth_(parameters.EnableAutoDepthStencil != FALSE) {}

std::unique_ptr<BackBuffer> BackBuffer::Make(const D3DPRESENT_PARAMETERS& parameters) {
    std::unique_ptr<BackBuffer> made(new BackBuffer(parameters));
    // Takes out an error left by earlier calls, which the check at the end would otherwise blame
    // on this buffer.
    gl.GetError();
    gl.GenFramebuffers(1, &made->framebuffer_);
    gl.BindFramebuffer(GL_FRAMEBUFFER, made->framebuffer_);
    const ColourFormat& colour = *FindColourFormat(made->format_);
    gl.GenTextures(1, &made->colourTexture_);
    gl.BindTexture(GL_TEXTURE_2D, made->colourTexture_);
    gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(colour.internalFormat), made->width_,
                  made->height_, 0, colour.pixelFormat, colour.pixelType, nullptr);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                            made->colourTexture_, 0);
    if (made->depth_) {
        gl.GenRenderbuffers(1, &made->depthBuffer_);
        gl.BindRenderbuffer(GL_RENDERBUFFER, made->depthBuffer_);
        gl.RenderbufferStorage(GL_RENDERBUFFER, FindDepthFormat(made->depthFormat_)->internalFormat,
                               made->width_, made->height_);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                   made->depthBuffer_);
    }
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    const bool complete = gl.GetError() == GL_NO_ERROR &&
                          gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // On failure made still owns the objects, so its destructor deletes whatever was generated.
    return complete ? std::move(made) : nullptr;
}

BackBuffer::~BackBuffer() {
    // Object names mean something only in their own context: in another one the same numbers could
    // delete unrelated objects, so nothing is deleted there.
    if (context_ == nullptr || SDL_GL_GetCurrentContext() != context_) {
        return;
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.DeleteFramebuffers(1, &framebuffer_);
    if (stretchFramebuffer_ != 0) {
        gl.DeleteFramebuffers(1, &stretchFramebuffer_);
        gl.DeleteRenderbuffers(1, &stretchBuffer_);
    }
    gl.DeleteTextures(1, &colourTexture_);
    if (depthBuffer_ != 0) {
        gl.DeleteRenderbuffers(1, &depthBuffer_);
    }
}

void BackBuffer::BindForDrawing() const {
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
}

void BackBuffer::BindForReading() const {
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
}

void BackBuffer::Read(std::vector<unsigned char>* pixels, INT* pitch) const {
    const ColourFormat& colour = *FindColourFormat(format_);
    *pitch = static_cast<INT>(width_ * colour.bytesPerPixel);
    pixels->resize(static_cast<std::size_t>(*pitch) * static_cast<std::size_t>(height_));
    // Packs rows without padding, to match pitch. At 2 bytes a pixel and width 3 the pitch is 6;
    // an alignment of 4 would step 8 bytes a row and run past the vector.
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    BindForReading();
    gl.ReadPixels(0, 0, width_, height_, colour.pixelFormat, colour.pixelType, pixels->data());
}

void BackBuffer::BlitToWindow(int width, int height) const {
    BindForReading();
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Reading the rows in reverse shows the back buffer upright. At the same size this is a
    // plain copy into the window's buffer, which lies the same way.
    const bool sameSize = width == width_ && height == height_;
    // With both heights 480, source row 0 lands in window row 479, the top one, since GL counts
    // window rows from the bottom.
    gl.BlitFramebuffer(0, height_, width_, 0, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                       sameSize ? GL_NEAREST : GL_LINEAR);
}

// Rows keep their order here, unlike in BlitToWindow. Afterwards the scaled copy is bound for both
// reading and drawing, so call BindForDrawing before rendering again.
void BackBuffer::StretchForReading(int width, int height) {
    if (stretchFramebuffer_ == 0) {
        gl.GenFramebuffers(1, &stretchFramebuffer_);
        gl.GenRenderbuffers(1, &stretchBuffer_);
    }
    BindForReading();
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, stretchFramebuffer_);
    // Storage is allocated anew only when the size changes; repeated calls at one size just blit.
    if (width != stretchWidth_ || height != stretchHeight_) {
        gl.BindRenderbuffer(GL_RENDERBUFFER, stretchBuffer_);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
        gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                   stretchBuffer_);
        stretchWidth_ = width;
        stretchHeight_ = height;
    }
    gl.BlitFramebuffer(0, 0, width_, height_, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, stretchFramebuffer_);
}

} // namespace platform

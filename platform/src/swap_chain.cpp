// The swap chain's back buffer and presentation.
//
// - The back buffer is a framebuffer object of the size it was created with (with its own depth
//   buffer when one was asked for). It is stored top row first in the window's byte order, so
//   that at the window's own size presenting is a plain copy rather than a drawing pass over
//   every pixel; other sizes are stretched onto the client area with filtering.
// - Where buffer swaps wait for the display's refresh (a driver on a graphics processor) frames
//   go through them, with their swap interval. A software driver's swaps only copy the frame
//   through the display connection, and on desktops of other than eight bits a channel its
//   window buffers come out in the wrong layout: there the frame is read into an image in the
//   window's own layout and put on the window, through shared memory where the display offers
//   it (present_x11.h).
// - Where swaps do not wait for the refresh, the pacer does (pacer.h).
#include "swap_chain.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "formats.h"

namespace platform {

// What the environment asks of presentation, read once for each swap chain:
// - QUORVEL_PLATFORM_PRESENT=shm, putimage or gl asks for one way of showing frames (gl only
//   where the window has eight bits a channel);
// - QUORVEL_PLATFORM_FRAME_LOG names a file that gets the wall-clock time of every frame shown,
//   in nanoseconds, one a line;
// - QUORVEL_PLATFORM_VERBOSE, when set, has the way chosen (and why) written to standard error.
struct SwapChain::Settings {
    std::string path;
    const char* frameLog = nullptr;
    bool verbose = false;

    static Settings FromEnvironment() {
        Settings settings;
        if (const char* path = std::getenv("QUORVEL_PLATFORM_PRESENT")) {
            settings.path = path;
        }
        settings.frameLog = std::getenv("QUORVEL_PLATFORM_FRAME_LOG");
        settings.verbose = std::getenv("QUORVEL_PLATFORM_VERBOSE") != nullptr;
        return settings;
    }

    void Note(const std::string& text) const {
        if (verbose) {
            NotePresent(text);
        }
    }
};

namespace {

// True when the context's driver draws with the processor: its buffer swaps send every frame
// through the display connection and never wait for a refresh.
bool SoftwareRenderer() {
    const char* renderer = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
    if (renderer == nullptr) {
        return true;
    }
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (std::strstr(renderer, name) != nullptr) {
            return true;
        }
    }
    return false;
}

} // namespace

SwapChain::SwapChain(const D3DPRESENT_PARAMETERS& parameters, UINT refreshRate)
    : context_(SDL_GL_GetCurrentContext()),
      width_(static_cast<GLsizei>(parameters.BackBufferWidth)),
      height_(static_cast<GLsizei>(parameters.BackBufferHeight)),
      format_(parameters.BackBufferFormat), depthFormat_(parameters.AutoDepthStencilFormat),
      depth_(parameters.EnableAutoDepthStencil != FALSE),
      paced_(parameters.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC), pacer_(refreshRate) {}

std::unique_ptr<SwapChain>
SwapChain::Make(SDL_Window* window, const D3DPRESENT_PARAMETERS& parameters, UINT refreshRate) {
    const Settings settings = Settings::FromEnvironment();
    std::unique_ptr<SwapChain> chain(new SwapChain(parameters, refreshRate));
    if (settings.frameLog != nullptr) {
        chain->frameLog_ = std::fopen(settings.frameLog, "w");
        if (chain->frameLog_ != nullptr) {
            std::setvbuf(chain->frameLog_, nullptr, _IOLBF, 0);
        }
    }
    if (!chain->ChoosePresentPath(window, settings) || !chain->MakeBackBuffer()) {
        return nullptr;
    }
    // Swaps wait for the refresh when the driver really does it; the pacer checks.
    if (chain->presenter_ == nullptr) {
        SDL_GL_SetSwapInterval(chain->paced_ ? 1 : 0);
    }
    return chain;
}

SwapChain::~SwapChain() {
    presenter_.reset(); // before the window's native part can go
    if (context_ != nullptr && SDL_GL_GetCurrentContext() == context_) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.DeleteFramebuffers(1, &framebuffer_);
        if (stretchFramebuffer_ != 0) {
            gl.DeleteFramebuffers(1, &stretchFramebuffer_);
            gl.DeleteRenderbuffers(1, &stretchBuffer_);
        }
        gl.DeleteTextures(1, &colourBuffer_);
        if (depthBuffer_ != 0) {
            gl.DeleteRenderbuffers(1, &depthBuffer_);
        }
    }
    if (frameLog_ != nullptr) {
        std::fclose(frameLog_);
    }
}

// Buffer swaps where they wait for the display's refresh and show the window's layout;
// otherwise images, unless the environment asks for one way.
bool SwapChain::ChoosePresentPath(SDL_Window* window, const Settings& settings) {
    const std::string& choice = settings.path;
    const PixelLayout* layout = WindowLayout(window);
    const bool swapShowsIt = layout != nullptr && layout->readType == GL_UNSIGNED_BYTE;
    if (swapShowsIt &&
        (choice == "gl" || (choice != "shm" && choice != "putimage" && !SoftwareRenderer()))) {
        settings.Note("buffer swaps");
        return true;
    }
    std::string note;
    presenter_ = MakeImagePresenter(window, choice != "putimage", settings.verbose, &note);
    if (presenter_ == nullptr) {
        settings.Note(note);
        if (swapShowsIt) {
            settings.Note("buffer swaps");
            return true;
        }
        return false;
    }
    if (!note.empty()) {
        settings.Note(note);
    }
    settings.Note(presenter_->Shared() ? "shared-memory images" : "images through the connection");
    return true;
}

bool SwapChain::MakeBackBuffer() {
    gl.GetError();
    gl.GenFramebuffers(1, &framebuffer_);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    const ColourFormat& colour = *FindColourFormat(format_);
    gl.GenTextures(1, &colourBuffer_);
    gl.BindTexture(GL_TEXTURE_2D, colourBuffer_);
    gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(colour.internalFormat), width_, height_, 0,
                  colour.pixelFormat, colour.pixelType, nullptr);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourBuffer_, 0);
    if (depth_) {
        gl.GenRenderbuffers(1, &depthBuffer_);
        gl.BindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        gl.RenderbufferStorage(GL_RENDERBUFFER, FindDepthFormat(depthFormat_)->internalFormat,
                               width_, height_);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                   depthBuffer_);
    }
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    return gl.GetError() == GL_NO_ERROR &&
           gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void SwapChain::Read(std::vector<unsigned char>* pixels, INT* pitch) {
    const ColourFormat& colour = *FindColourFormat(format_);
    const GLsizei pixelBytes = colour.pixelType == GL_UNSIGNED_SHORT_5_6_5 ? 2 : 4;
    *pitch = static_cast<INT>(width_ * pixelBytes);
    pixels->resize(static_cast<std::size_t>(*pitch) * static_cast<std::size_t>(height_));
    // The presenter keeps its own packing set: it is put back after.
    GLint rowLength = 0;
    GLint alignment = 0;
    gl.GetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    gl.GetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl.ReadPixels(0, 0, width_, height_, colour.pixelFormat, colour.pixelType, pixels->data());
    gl.PixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    gl.PixelStorei(GL_PACK_ALIGNMENT, alignment);
}

void SwapChain::BackBufferChanged() {
    holds_ = false;
    shown_ = false;
}

void SwapChain::BackBufferHolds(const FrameRecord& frame) {
    holds_ = frame.selfContained;
    if (holds_) {
        held_ = frame; // a copy: the frame's own storage, which draws read from, stays put
    }
}

HRESULT SwapChain::Present(WindowRecord& window) {
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(window.sdl, &drawableWidth, &drawableHeight);
    const bool sameSize = drawableWidth == width_ && drawableHeight == height_;
    // A frame the display refused is still paced: the program does not look at the result.
    HRESULT result = D3D_OK;
    if (presenter_ != nullptr) {
        const bool onWindow = shown_ && shownWidth_ == drawableWidth &&
                              shownHeight_ == drawableHeight && shownDamage_ == window.damage;
        if (drawableWidth > 0 && drawableHeight > 0 && !onWindow) {
            // Damage the display reports from here on asks for the image again.
            shownDamage_ = window.damage;
            shownWidth_ = drawableWidth;
            shownHeight_ = drawableHeight;
            shown_ = ShowImage(drawableWidth, drawableHeight, sameSize);
            if (!shown_) {
                result = D3DERR_INVALIDCALL;
            }
        }
    } else {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The back buffer lies top row first; reading its rows in reverse shows it upright. At
        // the same size this is a plain copy into the window's buffer, which lies the same way.
        gl.BlitFramebuffer(0, height_, width_, 0, 0, 0, drawableWidth, drawableHeight,
                           GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
        SDL_GL_SwapWindow(window.sdl);
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    }
    if (frameLog_ != nullptr && result == D3D_OK) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::fprintf(frameLog_, "%lld%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    }
    if (paced_) {
        pacer_.AfterSwap();
    }
    return result;
}

// Shows the back buffer as an image of the client area's size: as it lies at the back buffer's
// own size, otherwise first stretched with filtering into a buffer of the client area's size.
// Both lie top row first, as the image does.
bool SwapChain::ShowImage(int clientWidth, int clientHeight, bool sameSize) {
    if (sameSize) {
        return presenter_->Show(clientWidth, clientHeight);
    }
    if (stretchFramebuffer_ == 0) {
        gl.GenFramebuffers(1, &stretchFramebuffer_);
        gl.GenRenderbuffers(1, &stretchBuffer_);
    }
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, stretchFramebuffer_);
    if (clientWidth != stretchWidth_ || clientHeight != stretchHeight_) {
        gl.BindRenderbuffer(GL_RENDERBUFFER, stretchBuffer_);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, clientWidth, clientHeight);
        gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
        gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                   stretchBuffer_);
        stretchWidth_ = clientWidth;
        stretchHeight_ = clientHeight;
    }
    gl.BlitFramebuffer(0, 0, width_, height_, 0, 0, clientWidth, clientHeight, GL_COLOR_BUFFER_BIT,
                       GL_LINEAR);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, stretchFramebuffer_);
    const bool shown = presenter_->Show(clientWidth, clientHeight);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return shown;
}

} // namespace platform

// How the swap chain shows frames.
//
// - The back buffer (back_buffer.h) lies top row first in the window's byte order, so that at the
//   window's own size presenting is a plain copy rather than a drawing pass over every pixel;
//   other sizes are stretched onto the client area with filtering.
// - Where buffer swaps wait for the display's refresh (a driver on a graphics processor) frames
//   go through them, with their swap interval. A software driver's swaps only copy the frame
//   through the display connection, and on desktops of other than eight bits a channel its
//   window buffers come out in the wrong layout: there the frame is read into an image in the
//   window's own layout and put on the window, through shared memory where the display offers
//   it (present_x11.h); on Wayland, into the compositor's shared-memory buffers
//   (present_wayland.h).
// - Either way, the window is given an image only where it lacks it: a frame that kept the back
//   buffer as it was, on a window that lost nothing since, is neither put nor swapped.
// - Where swaps do not wait for the refresh, and for every frame that is not swapped, the pacer
//   waits (pacer.h); on Wayland the compositor's frame callbacks pace painting itself
//   (wayland_window.h).
#include "swap_chain.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "present_wayland.h"
#include "present_x11.h"
#include "video.h"
#include "wayland_window.h"
#include "x11_visuals.h"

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

void NotePresent(const std::string& text) {
    std::fprintf(stderr, "Present: %s\n", text.c_str());
}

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
    : paced_(parameters.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC), pacer_(refreshRate) {}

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
    chain->verbose_ = settings.verbose;
    if (!chain->ChoosePresentPath(window, settings)) {
        return nullptr;
    }
    // Swaps wait for the refresh when the driver really does it; the pacer checks. On Wayland
    // the compositor's frame callbacks pace them instead (a swap that waited for one itself
    // would give up after a while and draw on a window nobody sees).
    if (chain->presenter_ == nullptr) {
        SDL_GL_SetSwapInterval(chain->paced_ && !VideoOnWayland() ? 1 : 0);
    }
    return chain;
}

SwapChain::~SwapChain() {
    if (verbose_) {
        const PresentCounts counts = Counts();
        NotePresent(std::to_string(counts.presented) + " frames presented, " +
                    std::to_string(counts.drawn) + " drawn, " + std::to_string(counts.shown) +
                    " shown, " + std::to_string(counts.paced) + " paced");
    }
    presenter_.reset(); // before the window's native part can go
    if (frameLog_ != nullptr) {
        std::fclose(frameLog_);
    }
}

// Buffer swaps where they wait for the display's refresh and show the window's layout;
// otherwise images, unless the environment asks for one way.
bool SwapChain::ChoosePresentPath(SDL_Window* window, const Settings& settings) {
    const std::string& choice = settings.path;
    const PixelLayout* layout = VideoOnWayland() ? WaylandLayout(window) : WindowLayout(window);
    const bool swapShowsIt = layout != nullptr && layout->readType == GL_UNSIGNED_BYTE;
    if (swapShowsIt &&
        (choice == "gl" || (choice != "shm" && choice != "putimage" && !SoftwareRenderer()))) {
        settings.Note("buffer swaps");
        return true;
    }
    std::string note;
    if (VideoOnWayland()) {
        presenter_ = MakeWaylandPresenter(window, paced_, &note);
        if (presenter_ != nullptr) {
            settings.Note("shared-memory buffers (wl_shm)");
            return true;
        }
        settings.Note(note);
        settings.Note("buffer swaps");
        return true;
    }
    presenter_ = MakeX11Presenter(window, choice != "putimage", settings.verbose, &note);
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

HRESULT SwapChain::Present(WindowRecord& window, BackBuffer& backBuffer, const FrameRecord& frame,
                           FrameEnd end) {
    held_.After(frame, end);
    ++framesPresented_;
    if (end.drawn) {
        ++framesDrawn_;
        shown_ = false;
    }
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(window.sdl, &drawableWidth, &drawableHeight);
    const bool onWindow = shown_ && shownWidth_ == drawableWidth &&
                          shownHeight_ == drawableHeight && shownDamage_ == window.damage;
    // A frame the display refused is still paced: the program does not look at the result.
    // The window is given the image only where it lacks it, by either way.
    HRESULT result = D3D_OK;
    bool swapped = false;
    if (!onWindow && drawableWidth > 0 && drawableHeight > 0) {
        // Damage the display reports from here on asks for the image again.
        shownDamage_ = window.damage;
        shownWidth_ = drawableWidth;
        shownHeight_ = drawableHeight;
        shown_ = Show(window, backBuffer, drawableWidth, drawableHeight);
        swapped = shown_ && presenter_ == nullptr;
        if (shown_) {
            ++imagesShown_;
        } else {
            result = D3DERR_INVALIDCALL;
        }
    } else if (presenter_ != nullptr) {
        presenter_->Unchanged();
    } else if (paced_ && VideoOnWayland() &&
               std::chrono::steady_clock::now() - lastFrameRequest_ >=
                   UnchangedFrameRequestInterval) {
        // Nothing is swapped: a frame request now and then still tells when the compositor
        // stops showing the window, as the shared-memory buffers' do.
        CommitFrameRequest(window.sdl);
        lastFrameRequest_ = std::chrono::steady_clock::now();
    }
    if (frameLog_ != nullptr && result == D3D_OK) {
        LogFrame();
    }
    // Only a swap can wait for the refresh; every other frame the pacer waits for.
    if (paced_ && swapped) {
        pacer_.AfterSwap();
    } else if (paced_) {
        pacer_.AfterFrameWithoutSwap();
    }
    return result;
}

PresentCounts SwapChain::Counts() const {
    return {framesPresented_, framesDrawn_, imagesShown_, pacer_.Waits()};
}

// Shows the back buffer on the window at the client area's size: by a buffer swap, or as an
// image, as it lies at the back buffer's own size, otherwise first stretched. Both lie top row
// first, as the image does.
bool SwapChain::Show(WindowRecord& window, BackBuffer& backBuffer, int width, int height) {
    if (presenter_ == nullptr) {
        backBuffer.BlitToWindow(width, height);
        if (paced_ && VideoOnWayland()) {
            RequestFrame(window.sdl); // committed by the swap
            lastFrameRequest_ = std::chrono::steady_clock::now();
        }
        SDL_GL_SwapWindow(window.sdl);
        return true;
    }
    if (width == backBuffer.Width() && height == backBuffer.Height()) {
        backBuffer.BindForReading();
    } else {
        backBuffer.StretchForReading(width, height);
    }
    return presenter_->Show(width, height);
}

// The wall-clock time of the frame, in nanoseconds.
void SwapChain::LogFrame() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::fprintf(frameLog_, "%lld%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
}

} // namespace platform

// The device's swap chain: how each presented frame reaches the window, and what the back buffer
// and the window hold between frames.
#pragma once

#include <d3d8.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "back_buffer.h"
#include "frame.h"
#include "pacer.h"
#include "presenter.h"
#include "window.h"

namespace platform {

// What a swap chain has done with its frames so far.
struct PresentCounts {
    unsigned long presented = 0; // frames presented
    unsigned long drawn = 0;     // frames drawn into the back buffer rather than kept
    unsigned long shown = 0;     // images given to the window: put, or blitted and swapped
    unsigned long paced = 0;     // the pacer's waits for the next refresh
};

class SwapChain {
public:
    // Chooses how frames reach the window, in the window's current context; null when none can
    // show them.
    static std::unique_ptr<SwapChain>
    Make(SDL_Window* window, const D3DPRESENT_PARAMETERS& parameters, UINT refreshRate);
    ~SwapChain();
    SwapChain(const SwapChain&) = delete;
    SwapChain& operator=(const SwapChain&) = delete;

    // The record of the frame whose image the back buffer holds, when that frame stands on its
    // own; null when what the back buffer holds is not known so.
    const FrameRecord* Held() const { return held_.Record(); }

    // Shows the back buffer, which holds the frame that just ended (frame, as it ended), on the
    // window's whole client area, stretched where the sizes differ; then logs and paces the
    // frame. With the context current. An image already on the window is given to it again
    // (put, or blitted and swapped) only when the back buffer was drawn since, or the window's
    // size changed, or the display may have lost it (its damage count moved); a frame given
    // nothing is paced by the pacer alone. D3DERR_INVALIDCALL when the display refused the
    // frame.
    HRESULT Present(WindowRecord& window, BackBuffer& backBuffer, const FrameRecord& frame,
                    FrameEnd end);

    // What happened so far: frames presented, frames drawn into the back buffer, images given
    // to the window (put as images, or buffer swaps), and the pacer's waits for the refresh.
    PresentCounts Counts() const;

private:
    struct Settings;
    SwapChain(const D3DPRESENT_PARAMETERS& parameters, UINT refreshRate);
    bool ChoosePresentPath(SDL_Window* window, const Settings& settings);
    bool Show(WindowRecord& window, BackBuffer& backBuffer, int width, int height);
    void LogFrame();

    bool paced_;
    RefreshPacer pacer_;
    std::unique_ptr<ImagePresenter> presenter_; // null: buffer swaps
    std::FILE* frameLog_ = nullptr;
    HeldFrame held_;
    // What the window shows: the back buffer as it was at the last put, at this size, since this
    // damage count; shown_ is false until a put succeeds and whenever the back buffer is drawn.
    bool shown_ = false;
    int shownWidth_ = 0;
    int shownHeight_ = 0;
    unsigned shownDamage_ = 0;
    bool verbose_ = false;
    // On Wayland, when buffer swaps last asked the compositor for a frame callback.
    std::chrono::steady_clock::time_point lastFrameRequest_{};
    unsigned long framesPresented_ = 0;
    unsigned long framesDrawn_ = 0;
    unsigned long imagesShown_ = 0;
};

} // namespace platform

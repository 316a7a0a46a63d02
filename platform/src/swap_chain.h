// The device's swap chain: its back buffer, and how each presented frame reaches the window.
#pragma once

#include <d3d8.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "gl.h"
#include "pacer.h"
#include "present_x11.h"
#include "window.h"

namespace platform {

// What a frame asked of the back buffer, as the device records it: each clear and draw in
// order, with everything it reads (its arguments, the states and transforms it is drawn with,
// the vertices themselves). Frames with the same record draw the same image.
struct FrameRecord {
    std::vector<unsigned char> bytes;
    // The frame's image depends on nothing drawn before it: it starts by clearing the colour,
    // and clears the depth buffer before any draw that tests depth.
    bool selfContained = false;
};

class SwapChain {
public:
    // Makes the back buffer in the current context (the window's): a framebuffer object of the
    // parameters' size and format, with its own depth buffer when they ask for one, left bound;
    // and chooses how frames reach the window. Null when the driver cannot give either.
    static std::unique_ptr<SwapChain>
    Make(SDL_Window* window, const D3DPRESENT_PARAMETERS& parameters, UINT refreshRate);
    // Frees the back buffer if the context it was made in is current (the device makes it so
    // where it still can).
    ~SwapChain();
    SwapChain(const SwapChain&) = delete;
    SwapChain& operator=(const SwapChain&) = delete;

    // The back buffer's colour texture.
    GLuint ColourBuffer() const { return colourBuffer_; }
    // Reads the back buffer, top row first, in its format's own layout; with the context
    // current. pitch is the bytes from one row to the next.
    void Read(std::vector<unsigned char>* pixels, INT* pitch);

    // The frame whose drawing left the back buffer as it is, when that frame stands on its
    // own; null when what the back buffer holds is not known so.
    const FrameRecord* Held() const { return holds_ ? &held_ : nullptr; }
    // The device is about to draw into the back buffer.
    void BackBufferChanged();
    // The device has drawn this frame into the back buffer; the swap chain keeps its record if
    // it stands on its own.
    void BackBufferHolds(const FrameRecord& frame);

    // Shows the back buffer on the window's whole client area, stretched where the sizes
    // differ, then logs and paces the frame; with the context current. An image already on
    // the window is put there again only when the back buffer changed since, or the window's
    // size, or the display may have lost it (its damage count moved). D3DERR_INVALIDCALL when
    // the display refused the frame.
    HRESULT Present(WindowRecord& window);

private:
    struct Settings;
    SwapChain(const D3DPRESENT_PARAMETERS& parameters, UINT refreshRate);
    bool ChoosePresentPath(SDL_Window* window, const Settings& settings);
    bool MakeBackBuffer();
    bool ShowImage(int clientWidth, int clientHeight, bool sameSize);

    SDL_GLContext context_;
    GLsizei width_;
    GLsizei height_;
    D3DFORMAT format_;
    D3DFORMAT depthFormat_;
    bool depth_;
    bool paced_;
    RefreshPacer pacer_;
    GLuint framebuffer_ = 0;
    GLuint colourBuffer_ = 0;
    GLuint depthBuffer_ = 0;
    std::unique_ptr<ImagePresenter> presenter_; // null: buffer swaps
    GLuint stretchFramebuffer_ = 0;
    GLuint stretchBuffer_ = 0;
    int stretchWidth_ = 0;
    int stretchHeight_ = 0;
    std::FILE* frameLog_ = nullptr;
    FrameRecord held_;
    bool holds_ = false;
    // What the window shows: the back buffer as it was at the last put, at this size, since
    // this damage count; shown_ is false until a put succeeds and whenever the back buffer
    // changes.
    bool shown_ = false;
    int shownWidth_ = 0;
    int shownHeight_ = 0;
    unsigned shownDamage_ = 0;
};

} // namespace platform

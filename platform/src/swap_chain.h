// The device's swap chain: its back buffer, and how each presented frame reaches the window.
#pragma once

#include <d3d8.h>

#include <cstdio>
#include <memory>

#include "gl.h"
#include "pacer.h"
#include "present_x11.h"
#include "window.h"

namespace platform {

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

    // Shows the back buffer on the window's whole client area, stretched where the sizes
    // differ, then logs and paces the frame; with the context current. D3DERR_INVALIDCALL when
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
};

} // namespace platform

// The Wayland surface behind an SDL window, and the compositor's frame callbacks that pace
// painting there: a window that has presented a frame is not due for painting again until the
// compositor says it is time for the next one. While the compositor sends none (the window is
// on another workspace, minimised or covered, as it decides), the program waits in the message
// loop and draws nothing.
#pragma once

#include <SDL.h>

#include <chrono>

#include "window.h"
#include "x11_visuals.h"

struct wl_display;
struct wl_surface;

namespace platform {

struct WaylandSurface {
    wl_display* display = nullptr;
    wl_surface* surface = nullptr;
};

// False when there is no SDL window or it is not on SDL's Wayland driver.
bool WaylandSurfaceOf(SDL_Window* sdl, WaylandSurface* native);

// The pixel layout of a Wayland window's buffers (XRGB8888, which every compositor takes), or
// null when the window is not on Wayland.
const PixelLayout* WaylandLayout(SDL_Window* sdl);

// Asks the compositor for a frame callback on the window's surface, to take effect with the
// surface's next commit, and marks the window as waiting for it (no WM_PAINT until it comes).
// Does nothing for a window that is not on Wayland, or already waits.
void RequestFrame(SDL_Window* sdl);

// The window's surface commits with nothing new but a frame request: the compositor paces an
// unchanged window as it does a changing one, and no buffer is sent.
void CommitFrameRequest(SDL_Window* sdl);

// How often a window whose frame is unchanged asks for a frame callback, whichever way its
// frames are shown: not every frame, since each commit has the compositor go through a frame
// of its own, while the refresh pacer keeps the pace in between; often enough to tell within a
// fraction of a second when the compositor stops showing the window.
inline constexpr std::chrono::milliseconds UnchangedFrameRequestInterval{500};

} // namespace platform

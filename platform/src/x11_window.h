// The X11 connection and window behind an SDL window, for the parts of the stand-in that talk
// to the X server themselves (the class hint, visibility events, frames put as images).
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>

namespace platform {

struct X11Window {
    Display* display = nullptr;
    ::Window window = 0;
};

// False when there is no SDL window or it is not on SDL's X11 driver.
inline bool X11WindowOf(SDL_Window* sdl, X11Window* native) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdl == nullptr || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    native->display = info.info.x11.display;
    native->window = info.info.x11.window;
    return true;
}

} // namespace platform

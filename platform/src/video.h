// Video start-up on SDL's X11 or Wayland driver and the OpenGL contexts of windows.
#pragma once

#include <string>

#include "window.h"

namespace platform {

// The app id of every Wayland window: the name of the program's desktop entry.
inline constexpr const char* WaylandAppId = "quorvel";

// Brings up SDL's video driver, once: Wayland where the session's compositor can carry the
// program's windows, X11 otherwise (wayland_probe.h). False, with the reason in error, when no
// display can be had; a failure is not tried again, and every later call gives the same reason.
bool InitVideo(std::string* error);
// True once InitVideo has failed because the X display could not be opened at all.
bool DisplayUnreachable();
// True once InitVideo has succeeded.
bool VideoIsUp();
// True once InitVideo has succeeded on SDL's Wayland driver.
bool VideoOnWayland();
// The instance part of the window manager's class of every window of the program: SDL's
// (SDL_VIDEO_X11_WMCLASS, else the executable's name).
std::string ProgramInstanceName();
// Gives the window's X11 window the window manager class the program registered.
void SetWindowManagerClass(SDL_Window* sdl, const char* className);
// Makes the window's OpenGL context current, creating it on first use. False, with the reason
// in error, when OpenGL cannot be had on it.
bool MakeContextCurrent(WindowRecord* window, std::string* error);

} // namespace platform

// Video start-up on SDL's X11 driver and the OpenGL contexts of windows.
#pragma once

#include <string>

#include "window.h"

namespace platform {

// Brings up SDL's X11 video driver, once. False, with the reason in error, when no display
// can be had; a failure is not tried again, and every later call gives the same reason.
bool InitVideo(std::string* error);
// True once InitVideo has failed because the display could not be opened at all.
bool DisplayUnreachable();
// True once InitVideo has succeeded.
bool VideoIsUp();
// The instance part of the window manager's class of every window of the program: SDL's
// (SDL_VIDEO_X11_WMCLASS, else the executable's name).
std::string ProgramInstanceName();
// Gives the window's X11 window the window manager class the program registered.
void SetWindowManagerClass(SDL_Window* sdl, const char* className);
// Makes the window's OpenGL context current, creating it on first use. False, with the reason
// in error, when OpenGL cannot be had on it.
bool MakeContextCurrent(WindowRecord* window, std::string* error);

} // namespace platform

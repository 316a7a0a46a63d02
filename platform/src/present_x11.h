// Showing frames on an X11 window through the X display itself: each frame is read from OpenGL
// into an image in the window's own pixel layout (x11_visuals.h) and put on the window, through
// shared memory where the display offers it (MIT-SHM), through the X connection otherwise. It
// shows the layouts of 16-, 24- and 30-bit TrueColor desktops, where the buffer swaps of a
// software OpenGL driver come out right only at eight bits a channel, and with shared memory the
// frame never goes through the connection.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "presenter.h"

namespace platform {

// Makes a presenter for the window, through shared memory when shared is true and the display
// can do it (it falls back to the X connection otherwise, saying why in note), or null with the
// reason in note when the window is not on X11 or its layout cannot be shown. A presenter that
// has to fall back later says so itself when verbose.
std::unique_ptr<ImagePresenter> MakeX11Presenter(SDL_Window* window, bool shared, bool verbose,
                                                 std::string* note);

} // namespace platform

// Showing the back buffer on the window through the X display itself: the frame is read from
// OpenGL into an image in the window's own pixel layout and put on the window, through shared
// memory where the display offers it (MIT-SHM), through the X connection otherwise. It shows the
// layouts of formats.h's table (16-, 24- and 30-bit TrueColor desktops), where the buffer swaps
// of a software OpenGL driver come out right only at eight bits a channel, and with shared
// memory the frame never goes through the connection.
#pragma once

#include <memory>
#include <string>

#include "formats.h"
#include "window.h"

namespace platform {

// Writes "Present: text" to standard error: how frames reach the window, and why not another
// way (for QUORVEL_PLATFORM_VERBOSE).
void NotePresent(const std::string& text);

// The layout of the display's desktop (its default visual) as seen from the window's X
// connection, or null when it has none the stand-in provides, or the window is not on X11.
const PixelLayout* DesktopLayout(SDL_Window* window);
// The layout of the window's own visual, or null as above.
const PixelLayout* WindowLayout(SDL_Window* window);

class ImagePresenter {
public:
    virtual ~ImagePresenter() = default;
    // Reads the current read framebuffer's width x height pixels from (0, 0), stored top row
    // first, and shows them at the window's top-left corner. False when the display refused.
    virtual bool Show(int width, int height) = 0;
    // True when the images go through shared memory.
    virtual bool Shared() const = 0;
};

// Makes a presenter for the window, through shared memory when shared is true and the display
// can do it (it falls back to the X connection otherwise, saying why in note), or null with the
// reason in note when the window's layout cannot be shown. A presenter that has to fall back
// later says so itself when verbose.
std::unique_ptr<ImagePresenter> MakeImagePresenter(SDL_Window* window, bool shared, bool verbose,
                                                   std::string* note);

} // namespace platform

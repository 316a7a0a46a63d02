// How the swap chain shows a frame as an image rather than by a buffer swap: a presenter reads the
// frame from OpenGL into an image in the window's own pixel layout and hands it to the display.
// The interface knows nothing of the display system; present_x11.h makes the X11 ones and
// present_wayland.h the Wayland one.
#pragma once

#include <string>

namespace platform {

// Writes "Present: text" to standard error: how frames reach the window, and why not another
// way (for QUORVEL_PLATFORM_VERBOSE).
void NotePresent(const std::string& text);

class ImagePresenter {
public:
    virtual ~ImagePresenter() = default;
    // Reads the current read framebuffer's width x height pixels from (0, 0), stored top row
    // first, and shows them at the window's top-left corner; with pixel packing of its own.
    // False when the display refused.
    virtual bool Show(int width, int height) = 0;
    // True when the images go through shared memory.
    virtual bool Shared() const = 0;
    // The frame presented is the one already shown: nothing is sent, except what paces the
    // window where the display does that (a Wayland frame request).
    virtual void Unchanged() {}
};

} // namespace platform

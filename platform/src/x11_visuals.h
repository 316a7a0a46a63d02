// The pixel layouts of X visuals: the desktop's, which the Direct3D object reports as the
// display mode's format, and a window's, in which frames are put on it as images.
#pragma once

#include <d3d8.h>

#include "gl.h"
#include "x11_window.h"

namespace platform {

// A layout of a window's pixels on the X display (bits per pixel and where each channel lies,
// in the client's byte order), the desktop format reported for it, and how a back buffer is read
// into an image of that layout. Direct3D 8 has no ten-bit display format: a desktop of ten bits a
// channel is reported as X8R8G8B8, and its back buffer is widened to ten bits when presented.
struct PixelLayout {
    int bitsPerPixel;
    unsigned long redMask;
    unsigned long greenMask;
    unsigned long blueMask;
    D3DFORMAT desktopFormat;
    GLenum readFormat;
    GLenum readType;
};

// The layout with these bits per pixel and channel masks, or null when the stand-in cannot
// show images in it (palettes, 15-bit and other layouts).
const PixelLayout* FindPixelLayout(int bitsPerPixel, unsigned long redMask, unsigned long greenMask,
                                   unsigned long blueMask);
// The layout of a visual of the display at this depth, or null as above (and for a display
// whose images are not in this machine's byte order).
const PixelLayout* LayoutOf(Display* display, const Visual* visual, int depth);
// The layout of the display's desktop (its default visual) as seen from the window's X
// connection, or null when it has none the stand-in provides, or the window is not on X11.
const PixelLayout* DesktopLayout(SDL_Window* window);
// The layout of the window's own visual, or null as above.
const PixelLayout* WindowLayout(SDL_Window* window);

} // namespace platform

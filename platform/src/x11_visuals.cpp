/*
 * Matches an X visual against a fixed table of pixel layouts. The desktop and window lookups each
 * resolve the SDL window to its X connection, choose a visual and depth there, and share one
 * check, which turns the depth into stored bits per pixel before searching the table. Null from
 * any step means no layout.
 */
#include "x11_visuals.h"

#include <X11/Xutil.h>

namespace platform {
namespace {

// The masks matter as well as the size: two rows store 32 bits and differ only by masks, red
// 0xFF0000 against 0x3FF00000.
constexpr PixelLayout PixelLayouts[] = {
    {32, 0xFF0000, 0xFF00, 0xFF, D3DFMT_X8R8G8B8, GL_BGRA, GL_UNSIGNED_BYTE},
    {16, 0xF800, 0x7E0, 0x1F, D3DFMT_R5G6B5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {32, 0x3FF00000, 0xFFC00, 0x3FF, D3DFMT_X8R8G8B8, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV},
};

} // namespace

const PixelLayout* FindPixelLayout(int bitsPerPixel, unsigned long redMask, unsigned long greenMask,
                                   unsigned long blueMask) {
    for (const PixelLayout& entry : PixelLayouts) {
        if (entry.bitsPerPixel == bitsPerPixel && entry.redMask == redMask &&
            entry.greenMask == greenMask && entry.blueMask == blueMask) {
            // Points into the constant table, so it stays valid and is not the caller's to free.
            return &entry;
        }
    }
    return nullptr;
}

// Its masks, and the bits per pixel the display stores its depth in.
const PixelLayout* LayoutOf(Display* display, const Visual* visual, int depth) {
    if (ImageByteOrder(display) != LSBFirst) {
        return nullptr; // images are written in this machine's byte order
    }
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    // Stays 0 when no listed format has this depth; no row has 0 bits, so the search then gives
    // null.
    int bitsPerPixel = 0;
    for (int i = 0; i < count; ++i) {
        if (formats[i].depth == depth) {
            bitsPerPixel = formats[i].bits_per_pixel;
        }
    }
    XFree(formats);
    if (visual == nullptr || visual->c_class != TrueColor) {
        return nullptr;
    }
    return FindPixelLayout(bitsPerPixel, visual->red_mask, visual->green_mask, visual->blue_mask);
}

const PixelLayout* DesktopLayout(SDL_Window* window) {
    X11Window native;
    if (!X11WindowOf(window, &native)) {
        return nullptr;
    }
    const int screen = DefaultScreen(native.display);
    return LayoutOf(native.display, DefaultVisual(native.display, screen),
                    DefaultDepth(native.display, screen));
}

const PixelLayout* WindowLayout(SDL_Window* window) {
    X11Window native;
    XWindowAttributes attributes{};
    if (!X11WindowOf(window, &native) ||
        XGetWindowAttributes(native.display, native.window, &attributes) == 0) {
        return nullptr;
    }
    return LayoutOf(native.display, attributes.visual, attributes.depth);
}

} // namespace platform

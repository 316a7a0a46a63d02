// The Direct3D formats the stand-in provides, and the OpenGL storage behind each: one table for
// the back-buffer (desktop) formats and one for the depth formats.
#pragma once

#include <d3d8.h>

#include <span>

#include "gl.h"

namespace platform {

// A back-buffer format, and how a back buffer of it is stored as a texture of this internal
// format, made and read with pixel data of this format and type, bytesPerPixel a pixel. The data
// layout is the format's own (B, G, R, A bytes for X8R8G8B8), which lets the driver store the
// texture like a window's buffer.
struct ColourFormat {
    D3DFORMAT format;
    GLenum internalFormat;
    GLenum pixelFormat;
    GLenum pixelType;
    int bytesPerPixel;
};

// A depth format and the OpenGL renderbuffer format with exactly its bits.
struct DepthFormat {
    D3DFORMAT format;
    GLenum internalFormat;
    int bits;
};

// The entry of a Direct3D colour format, or null when the stand-in provides none for it.
const ColourFormat* FindColourFormat(D3DFORMAT format);
// Every depth format the stand-in can provide, in the order the driver is probed.
std::span<const DepthFormat> DepthFormats();
// The entry of a Direct3D depth format, or null (formats with stencil are not provided).
const DepthFormat* FindDepthFormat(D3DFORMAT format);

} // namespace platform

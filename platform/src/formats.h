// The Direct3D formats the stand-in provides, and the OpenGL storage behind each: one table for
// the back-buffer (desktop) formats and one for the depth formats.
#pragma once

#include <d3d8.h>

#include <span>

#include "gl.h"

namespace platform {

// A desktop format: SDL's name for it, and how a back buffer of it is stored as a texture of
// this internal format, made with pixel data of this format and type. The data layout is the
// format's own (B, G, R, A bytes for X8R8G8B8), which lets the driver store the texture like a
// window's buffer.
struct ColourFormat {
    D3DFORMAT format;
    Uint32 sdlFormat;
    GLenum internalFormat;
    GLenum pixelFormat;
    GLenum pixelType;
};

// A depth format and the OpenGL renderbuffer format with exactly its bits.
struct DepthFormat {
    D3DFORMAT format;
    GLenum internalFormat;
    int bits;
};

// The desktop format of SDL's pixel format, or null when the stand-in provides none for it.
const ColourFormat* ColourFormatOfSdl(Uint32 sdlFormat);
// The entry of a Direct3D colour format, or null when the stand-in provides none for it.
const ColourFormat* FindColourFormat(D3DFORMAT format);
// Every depth format the stand-in can provide, in the order the driver is probed.
std::span<const DepthFormat> DepthFormats();
// The entry of a Direct3D depth format, or null (formats with stencil are not provided).
const DepthFormat* FindDepthFormat(D3DFORMAT format);

} // namespace platform

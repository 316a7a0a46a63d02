#include "formats.h"

namespace platform {
namespace {

constexpr ColourFormat ColourFormats[] = {
    // 24 bits in 32, no alpha.
    {D3DFMT_X8R8G8B8, SDL_PIXELFORMAT_RGB888, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE},
    {D3DFMT_A8R8G8B8, SDL_PIXELFORMAT_ARGB8888, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE},
    {D3DFMT_R5G6B5, SDL_PIXELFORMAT_RGB565, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
};

constexpr DepthFormat DepthFormatTable[] = {
    {D3DFMT_D16, GL_DEPTH_COMPONENT16, 16},
    {D3DFMT_D24X8, GL_DEPTH_COMPONENT24, 24},
    {D3DFMT_D32, GL_DEPTH_COMPONENT32, 32},
};

} // namespace

const ColourFormat* ColourFormatOfSdl(Uint32 sdlFormat) {
    for (const ColourFormat& entry : ColourFormats) {
        if (entry.sdlFormat == sdlFormat) {
            return &entry;
        }
    }
    return nullptr;
}

const ColourFormat* FindColourFormat(D3DFORMAT format) {
    for (const ColourFormat& entry : ColourFormats) {
        if (entry.format == format) {
            return &entry;
        }
    }
    return nullptr;
}

std::span<const DepthFormat> DepthFormats() {
    return DepthFormatTable;
}

const DepthFormat* FindDepthFormat(D3DFORMAT format) {
    for (const DepthFormat& entry : DepthFormatTable) {
        if (entry.format == format) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace platform

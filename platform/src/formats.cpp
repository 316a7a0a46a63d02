#include "formats.h"

namespace platform {
namespace {

constexpr ColourFormat ColourFormats[] = {
    // X8R8G8B8's unused byte is kept as the texture's alpha, so that its four-byte pixels are
    // stored as they lie.
    {D3DFMT_X8R8G8B8, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, 4},
    {D3DFMT_A8R8G8B8, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, 4},
    {D3DFMT_R5G6B5, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
};

constexpr DepthFormat DepthFormatTable[] = {
    {D3DFMT_D16, GL_DEPTH_COMPONENT16, 16},
    {D3DFMT_D24X8, GL_DEPTH_COMPONENT24, 24},
    {D3DFMT_D32, GL_DEPTH_COMPONENT32, 32},
};

} // namespace

const ColourFormat* FindColourFormat(D3DFORMAT format) {
    for (const ColourFormat& entry : ColourFormats) {
        if (entry.format == format) {
            return &entry;
        }
    }
    return nullptr;
}

// Row order is the probing order, D16 first.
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

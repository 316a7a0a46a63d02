// What the display sends, through SDL, turned into Win32 messages: keys into WM_KEYDOWN and
// WM_KEYUP with virtual-key codes, the window manager's close request into WM_CLOSE, and
// exposure, resizing and showing into windows due for painting.
#include "video.h"
#include "window.h"

namespace platform {
namespace {

// The virtual-key code of an SDL key, or 0 for keys the stand-in does not report.
WPARAM VirtualKey(SDL_Keycode key) {
    if (key == SDLK_ESCAPE) {
        return VK_ESCAPE;
    }
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        return VK_RETURN;
    }
    if (key == SDLK_SPACE) {
        return VK_SPACE;
    }
    if (key >= SDLK_a && key <= SDLK_z) {
        return static_cast<WPARAM>('A' + (key - SDLK_a));
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return static_cast<WPARAM>('0' + (key - SDLK_0));
    }
    return 0;
}

void TranslateKey(const SDL_KeyboardEvent& event) {
    WindowRecord* window = LiveWindowOfSdl(event.windowID);
    const WPARAM key = VirtualKey(event.keysym.sym);
    if (window == nullptr || key == 0) {
        return;
    }
    // Repeat count 1, the scan code in bits 16-23, previous state and transition bits.
    LPARAM bits = 1 | (static_cast<LPARAM>(event.keysym.scancode & 0xFF) << 16);
    if (event.type == SDL_KEYUP) {
        bits |= static_cast<LPARAM>(0xC0000000u);
    } else if (event.repeat) {
        bits |= static_cast<LPARAM>(0x40000000u);
    }
    QueueMessage(window->handle, event.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, key, bits);
}

void TranslateWindowEvent(const SDL_WindowEvent& event) {
    WindowRecord* window = LiveWindowOfSdl(event.windowID);
    if (window == nullptr) {
        return;
    }
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: // the window manager's close request
        QueueMessage(window->handle, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
        window->invalid = true;
        break;
    default:
        break;
    }
}

} // namespace

void TranslateDisplayEvents() {
    if (!VideoIsUp()) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            TranslateKey(event.key);
            break;
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(event.window);
            break;
        default: // SDL_QUIT among them: the close request already came as SDL_WINDOWEVENT_CLOSE
            break;
        }
    }
}

} // namespace platform

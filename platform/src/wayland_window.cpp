#include "wayland_window.h"

#include <SDL_syswm.h>

#include <wayland-client.h>

#include <cstdint>

namespace platform {
namespace {

// The SDL event that wakes the message loop when a frame callback has come: the callback runs
// while SDL reads the display's events, which by themselves end no wait.
Uint32 FrameEventType() {
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

// The callback carries the SDL window's identifier, not its record: the window may be gone by
// the time the compositor answers.
void OnFrameDone(void* data, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    const auto windowId = static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(data));
    if (WindowRecord* window = LiveWindowOfSdl(windowId)) {
        window->frameAwaited = false;
    }
    SDL_Event event{};
    event.type = FrameEventType();
    SDL_PushEvent(&event);
}

const wl_callback_listener FrameListener = {OnFrameDone};

} // namespace

bool WaylandSurfaceOf(SDL_Window* sdl, WaylandSurface* native) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdl == nullptr || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_WAYLAND) {
        return false;
    }
    native->display = info.info.wl.display;
    native->surface = info.info.wl.surface;
    return native->display != nullptr && native->surface != nullptr;
}

const PixelLayout* WaylandLayout(SDL_Window* sdl) {
    WaylandSurface native;
    return WaylandSurfaceOf(sdl, &native) ? FindPixelLayout(32, 0xFF0000, 0xFF00, 0xFF) : nullptr;
}

void RequestFrame(SDL_Window* sdl) {
    WaylandSurface native;
    WindowRecord* window = LiveWindowOfSdl(SDL_GetWindowID(sdl));
    if (window == nullptr || window->frameAwaited || !WaylandSurfaceOf(sdl, &native)) {
        return;
    }
    FrameEventType(); // registered before any callback can need it
    wl_callback* callback = wl_surface_frame(native.surface);
    const std::uintptr_t windowId = SDL_GetWindowID(sdl);
    wl_callback_add_listener(callback, &FrameListener, reinterpret_cast<void*>(windowId));
    window->frameAwaited = true;
}

void CommitFrameRequest(SDL_Window* sdl) {
    WaylandSurface native;
    const WindowRecord* window = LiveWindowOfSdl(SDL_GetWindowID(sdl));
    if (window == nullptr || window->frameAwaited || !WaylandSurfaceOf(sdl, &native)) {
        return;
    }
    RequestFrame(sdl);
    wl_surface_commit(native.surface);
    wl_display_flush(native.display);
}

} // namespace platform

// The OpenGL context a device draws with: its window's, which outlives a destroyed window until
// the last device drawing into it is released.
#pragma once

#include <memory>
#include <string>

#include "window.h"

namespace platform {

class DeviceContext {
public:
    // Makes the window's context current and checks that its driver can carry out the device's
    // drawing; the context then holds a use of the window. Null, with the reason in error, when
    // it cannot.
    static std::unique_ptr<DeviceContext> Open(WindowRecord* window, std::string* error);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // False when the context can no longer be made current (its window's native part is gone).
    bool MakeCurrent();

private:
    DeviceContext(HWND window, SDL_GLContext context) : window_(window), context_(context) {}

    HWND window_;
    SDL_GLContext context_;
};

} // namespace platform

/*
 * Opening a context counts one more device in the window's deviceUsers only after all three checks
 * pass, so a failed Open leaves no use for the destructor to release.
 */
#include "device_context.h"

#include "gl.h"
#include "video.h"

namespace platform {

std::unique_ptr<DeviceContext> DeviceContext::Open(WindowRecord* window, std::string* error) {
    if (!MakeContextCurrent(window, error) || !LoadGl(error) || !AcceptsDeviceVertices(error)) {
        return nullptr;
    }
    ++window->deviceUsers;
    return std::unique_ptr<DeviceContext>(new DeviceContext(window->handle, window->context));
}

DeviceContext::~DeviceContext() {
    ReleaseWindowUse(window_);
}

bool DeviceContext::MakeCurrent() {
    // A context that is already current returns true without the window being looked up, even
    // where DrawableWindow would give null.
    if (SDL_GL_GetCurrentContext() == context_) {
        return true;
    }
    WindowRecord* window = DrawableWindow(window_);
    return window != nullptr && SDL_GL_MakeCurrent(window->sdl, context_) == 0;
}

} // namespace platform

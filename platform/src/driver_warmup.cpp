// The OpenGL driver is the largest part of start-up (measured: 17 ms of 50 to load it and its
// libraries, their relocations mostly, and 2 ms more for its once-a-process set-up), and none
// of that needs SDL or the display: EGL's software device brings a display of the driver up
// with no window system at all. Started before SDL's video, the load runs on a thread of its
// own while SDL connects to the X display and sets its driver up; SDL's loading of EGL then
// finds the libraries in place (the loader's lock makes it wait for a load still running) and
// the driver's once-a-process work done.
//
// The software device is Mesa's: where the display's OpenGL comes from another vendor, the
// thread loads Mesa's driver for nothing, on a processor of its own, and it stays loaded.
#include "driver_warmup.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <cstring>
#include <thread>

namespace platform {
namespace {

std::thread WarmUp;

bool HasExtension(const char* extensions, const char* name) {
    const std::size_t length = std::strlen(name);
    for (const char* at = extensions; at != nullptr && (at = std::strstr(at, name)) != nullptr;
         at += length) {
        if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) {
            return true;
        }
    }
    return false;
}

template <typename Function>
Function Find(void* library, const char* name) {
    return reinterpret_cast<Function>(dlsym(library, name));
}

// Brings up a display of the software device, if EGL has one; whatever fails, the thread just
// ends. The display stays up for the life of the process, as SDL keeps the OpenGL library
// loaded: with the driver unloaded, a leak checker at exit could no longer tell its allocations
// from the program's (and it costs no memory that can be measured).
void BringUp() {
    void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (egl == nullptr) {
        return;
    }
    const auto getProcAddress = Find<PFNEGLGETPROCADDRESSPROC>(egl, "eglGetProcAddress");
    const auto queryString = Find<PFNEGLQUERYSTRINGPROC>(egl, "eglQueryString");
    const auto initialize = Find<PFNEGLINITIALIZEPROC>(egl, "eglInitialize");
    const auto releaseThread = Find<PFNEGLRELEASETHREADPROC>(egl, "eglReleaseThread");
    if (getProcAddress == nullptr || queryString == nullptr || initialize == nullptr ||
        releaseThread == nullptr) {
        return;
    }
    const char* extensions = queryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    const auto queryDevices =
        reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(getProcAddress("eglQueryDevicesEXT"));
    const auto queryDeviceString =
        reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(getProcAddress("eglQueryDeviceStringEXT"));
    const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        getProcAddress("eglGetPlatformDisplayEXT"));
    if (!HasExtension(extensions, "EGL_EXT_device_enumeration") ||
        !HasExtension(extensions, "EGL_EXT_platform_device") || queryDevices == nullptr ||
        queryDeviceString == nullptr || getPlatformDisplay == nullptr) {
        return;
    }
    EGLDeviceEXT devices[16];
    EGLint count = 0;
    if (queryDevices(16, devices, &count) != EGL_TRUE) {
        count = 0;
    }
    for (EGLint i = 0; i < count; ++i) {
        if (!HasExtension(queryDeviceString(devices[i], EGL_EXTENSIONS),
                          "EGL_MESA_device_software")) {
            continue;
        }
        const EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
        if (display != EGL_NO_DISPLAY) {
            initialize(display, nullptr, nullptr);
        }
        break;
    }
    releaseThread();
}

} // namespace

void StartDriverWarmUp() {
    if (!WarmUp.joinable()) {
        WarmUp = std::thread(BringUp);
    }
}

void FinishDriverWarmUp() {
    if (WarmUp.joinable()) {
        WarmUp.join();
    }
}

} // namespace platform

// Video start-up on SDL's X11 or Wayland driver, the window manager's class hint, and the OpenGL
// context of each window.
#include "video.h"

#include <X11/Xutil.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "wayland_probe.h"
#include "driver_warmup.h"
#include "x11_window.h"
#include "x_errors.h"

namespace platform {
namespace {
bool VideoUp = false;
VideoDriver Driver = VideoDriver::X11;
// Why the video start-up failed, once it has: it is not tried again.
std::string VideoFailure;
bool NoDisplay = false; // it failed because the display could not be opened

// What the video start-up reports when it cannot go on.
constexpr const char* DisplayNotSetText = "no X display could be opened: DISPLAY is not set";
constexpr const char* DisplayNotOpenedText = "no X display could be opened at DISPLAY=";
constexpr const char* DisplayRefusedText = "the display refused the connection: ";
constexpr const char* NoOpenGLDesktopText =
    " bits a pixel) has no visual that OpenGL can draw on (16 bits or more, in true colour)";

// True when the screen has a visual an OpenGL driver can draw on: true colour of 16 bits or
// more. On a desktop of 8 bits there is none, and EGL would fail after warnings of its own.
bool HasOpenGLVisual(Display* display, int screen) {
    XVisualInfo wanted{};
    wanted.screen = screen;
    int count = 0;
    XVisualInfo* visuals = XGetVisualInfo(display, VisualScreenMask, &wanted, &count);
    bool found = false;
    for (int i = 0; i < count; ++i) {
        found = found || (visuals[i].c_class == TrueColor && visuals[i].depth >= 16);
    }
    if (visuals != nullptr) {
        XFree(visuals);
    }
    return found;
}

// Opens the stand-in's own connection to the display, which stays open until SDL's is up: a
// server that resets when its last client leaves (Xvfb's and xinit's default) would otherwise
// reset between the two and drop SDL's connection or refuse it. Through it, what SDL's start-up
// needs to know of the display beforehand, or get from it:
// - whether the display has more than one X screen. SDL's XRandR support lists the outputs of
//   every screen as displays at the same desktop coordinates, and a window then goes to
//   whichever screen is listed first, not to the one DISPLAY names; without XRandR, SDL's one
//   display is the default screen's.
// - SDL asks a window manager for no frame (the Motif hint) only when a client has already
//   named that hint's atom on the display, which on a display without a window manager nobody
//   has: so it is named here.
// - whether OpenGL can draw on the screen at all.
// Null, with the reason in error, when the display cannot be opened or has no use.
Display* PrepareDisplay(bool* severalScreens, std::string* error) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        *error = DisplayNotSetText;
        NoDisplay = true;
        return nullptr;
    }
    std::string refused;
    Display* display = OpenDisplayQuietly(&refused);
    if (display == nullptr) {
        *error = std::string(DisplayNotOpenedText) + name;
        if (!refused.empty()) {
            *error += std::string(" (") + DisplayRefusedText + refused + ")";
        }
        NoDisplay = true;
        return nullptr;
    }
    XInternAtom(display, "_MOTIF_WM_HINTS", False);
    *severalScreens = ScreenCount(display) > 1;
    const int screen = DefaultScreen(display);
    if (!HasOpenGLVisual(display, screen)) {
        *error = std::string("the desktop's pixel format (")
                     .append(std::to_string(DefaultDepth(display, screen)))
                     .append(NoOpenGLDesktopText);
        XCloseDisplay(display);
        return nullptr;
    }
    return display;
}

// SDL's X11 driver hands EGL its Xlib display without saying what kind of display it is, and
// EGL then takes the kind from EGL_PLATFORM: a session that exports EGL_PLATFORM=wayland (or
// drm, gbm, surfaceless) would have EGL read the Xlib display as one of those, which crashes
// Mesa. Every EGL display of the program is an X11 one.
void UseX11ForEgl() {
    setenv("EGL_PLATFORM", "x11", 1);
}

// What SDL's start needs on Wayland: the app id every window carries, which desktops match
// against the desktop entry's name (SDL reads it when it starts). True when it was set here
// and is to be taken away again after the start.
bool PrepareWayland(VideoDriver driver) {
    if (driver != VideoDriver::Wayland || std::getenv("SDL_VIDEO_WAYLAND_WMCLASS") != nullptr) {
        return false;
    }
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", WaylandAppId, 1);
    return true;
}

// Why SDL's start failed on the driver.
std::string StartFailure(VideoDriver driver) {
    if (driver == VideoDriver::X11) {
        return std::string(DisplayNotOpenedText) + std::getenv("DISPLAY") + " (" + SDL_GetError() +
               ")";
    }
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return std::string("the Wayland compositor at WAYLAND_DISPLAY=") +
           (name != nullptr && *name != '\0' ? name : "wayland-0") + " could not be used (" +
           SDL_GetError() + ")";
}

// The reason for a failed start, and why Wayland was not used where it was considered.
std::string WithWaylandObstacle(const std::string& error, const DriverChoice& choice) {
    return choice.waylandObstacle.empty() ? error : error + "; " + choice.waylandObstacle;
}
} // namespace

bool InitVideo(std::string* error) {
    if (VideoUp) {
        return true;
    }
    if (!VideoFailure.empty()) {
        *error = VideoFailure;
        return false;
    }
    HandleXErrors();
    // One driver, chosen beforehand (wayland_probe.h): without a display this must fail, never
    // fall back to an invisible driver.
    const DriverChoice choice = ChooseVideoDriver();
    if (choice.failed) {
        *error = VideoFailure = choice.waylandObstacle;
        return false;
    }
    const bool x11 = choice.driver == VideoDriver::X11;
    bool severalScreens = false;
    Display* held = x11 ? PrepareDisplay(&severalScreens, error) : nullptr;
    if (x11 && held == nullptr) {
        *error = VideoFailure = WithWaylandObstacle(*error, choice);
        return false;
    }
    // Mesa's software rasteriser draws on the calling thread unless told otherwise: for one
    // triangle a frame its rasteriser threads only add hand-overs (measured: 0.45x the CPU of
    // its default threads). A user's own setting wins. Set before the driver is loaded.
    setenv("LP_NUM_THREADS", "0", 0);
    if (x11) {
        UseX11ForEgl();
    }
    // Ctrl-C ends the process as usual, not through a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A windowed program leaves the screen saver alone, as on Windows; SDL would otherwise
    // inhibit it through the session bus.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, x11 ? "x11" : "wayland", SDL_HINT_OVERRIDE);
    // EGL fails cleanly when OpenGL cannot be had, where GLX ends the process.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_FORCE_EGL, "1", SDL_HINT_OVERRIDE);
    // Windows, the desktop's mode and its format all on the screen DISPLAY names.
    if (severalScreens) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_XRANDR, "0", SDL_HINT_OVERRIDE);
    }
    // Without a session bus, SDL's video start-up would have the bus library launch one (a
    // fork and exec, and a daemon left running). The program uses nothing on the bus: an
    // address of no known kind makes that attempt fail at once, and SDL then leaves the bus
    // alone for good. The environment is restored right after SDL's start-up.
    // Likewise the input method SDL opens reads and parses the locale's whole compose table
    // (measured: 10 to 17 ms of processor time, most of SDL's start-up), which only text input
    // uses, and the program takes key presses only: an empty table is read instead. (On
    // Wayland, xkbcommon reads the table itself and reports an empty one as an error on
    // standard error: there the locale's table is read.)
    const bool noBus = std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr;
    const bool noCompose = x11 && std::getenv("XCOMPOSEFILE") == nullptr;
    if (noBus) {
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    }
    if (noCompose) {
        setenv("XCOMPOSEFILE", "/dev/null", 1);
    }
    const bool appId = PrepareWayland(choice.driver);
    // The OpenGL driver loads meanwhile, on a thread of its own (driver_warmup.h); it reads the
    // environment, which is therefore set before it starts and restored only once it has ended.
    StartDriverWarmUp();
    const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (up) {
        SDL_StopTextInput(); // key presses only; no input method
        // The OpenGL driver stays loaded for the life of the process: otherwise destroying the
        // last window would unload it, and a leak checker at exit could no longer tell its
        // allocations from the program's. Failing here is not final: window creation reports
        // it.
        SDL_GL_LoadLibrary(nullptr);
    }
    FinishDriverWarmUp();
    if (appId) {
        unsetenv("SDL_VIDEO_WAYLAND_WMCLASS");
    }
    if (noBus) {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    if (noCompose) {
        unsetenv("XCOMPOSEFILE");
    }
    if (held != nullptr) {
        XCloseDisplay(held); // SDL's connection is up, or there is none to keep the server for
    }
    if (!up) {
        *error = VideoFailure = WithWaylandObstacle(StartFailure(choice.driver), choice);
        return false;
    }
    Driver = choice.driver;
    // A compatibility context for the fixed-function pipeline. The window needs no depth
    // buffer of its own: the device draws into a framebuffer object that has one.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    VideoUp = true;
    return true;
}

bool DisplayUnreachable() {
    return NoDisplay;
}

bool VideoIsUp() {
    return VideoUp;
}

bool VideoOnWayland() {
    return VideoUp && Driver == VideoDriver::Wayland;
}

std::string ProgramInstanceName() {
    const char* hint = SDL_GetHint("SDL_VIDEO_X11_WMCLASS");
    if (hint != nullptr && *hint != '\0') {
        return hint;
    }
    std::error_code error;
    const std::string name = std::filesystem::read_symlink("/proc/self/exe", error).filename();
    return !error && !name.empty() ? name : program_invocation_short_name;
}

// The window manager's class of the window: the class name the program registered.
void SetWindowManagerClass(SDL_Window* sdl, const char* className) {
    X11Window native;
    if (!X11WindowOf(sdl, &native)) {
        return;
    }
    std::string instanceName = ProgramInstanceName();
    XClassHint hint{instanceName.data(), const_cast<char*>(className)};
    XSetClassHint(native.display, native.window, &hint);
    XFlush(native.display);
}

bool MakeContextCurrent(WindowRecord* window, std::string* error) {
    if (window->context == nullptr) {
        window->context = SDL_GL_CreateContext(window->sdl);
        if (window->context == nullptr) {
            *error = SDL_GetError();
            return false;
        }
    }
    if (SDL_GL_GetCurrentContext() != window->context &&
        SDL_GL_MakeCurrent(window->sdl, window->context) != 0) {
        *error = SDL_GetError();
        return false;
    }
    return true;
}

} // namespace platform

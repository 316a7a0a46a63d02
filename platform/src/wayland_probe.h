// Which of SDL's video drivers the stand-in starts: Wayland where the session's compositor
// offers what the program needs, X11 otherwise (and whenever asked for).
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class VideoDriver { X11, Wayland };

// What the environment asks for: QUORVEL_PLATFORM_VIDEO, else SDL_VIDEODRIVER, when it is x11
// or wayland; anything else (or nothing) leaves the choice to the session.
enum class DriverRequest { Automatic, X11, Wayland };
DriverRequest RequestedDriver(const char* platformVideo, const char* sdlVideoDriver);

// Why a compositor with these globals cannot carry the program's window, or empty when it can.
// SDL's Wayland driver needs a compositor, shared memory, the desktop shell, at least one
// output and a seat (SDL 2.26 crashes on a compositor without one).
std::string MissingGlobals(const std::vector<std::string>& interfaces);

// Why the environment names no compositor socket at all, or empty when it may name one: a
// WAYLAND_DISPLAY that is not a path is a socket in XDG_RUNTIME_DIR, which must then be set
// (unless the compositor handed the program its connection in WAYLAND_SOCKET). Said before
// connecting, so that the library's own complaint never reaches standard error.
std::string SocketObstacle(const char* waylandDisplay, const char* runtimeDir,
                           const char* waylandSocket);

// The names of the globals the compositor WAYLAND_DISPLAY names offers, read in one registry
// round trip on a connection of its own; false, with the reason in error, when none can be
// reached or it does not answer within timeoutMs.
bool ProbeCompositor(std::vector<std::string>* interfaces, std::string* error,
                     int timeoutMs = 5000);

struct DriverChoice {
    VideoDriver driver = VideoDriver::X11;
    // Why the Wayland driver is not used although the session has a compositor, or it was
    // asked for: added to the reason when X11 cannot start either. Empty otherwise.
    std::string waylandObstacle;
    // Wayland was asked for and cannot be had: the start fails with waylandObstacle.
    bool failed = false;
};

// Decides from the environment, probing the compositor when there is one to consider.
DriverChoice ChooseVideoDriver();

} // namespace platform

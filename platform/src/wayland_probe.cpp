// The choice of SDL's video driver, and the compositor's globals read before SDL starts: SDL's
// Wayland driver (2.26) dereferences the seat without checking that there is one, so a
// compositor that offers none would crash it inside SDL_Init. One registry round trip on a
// connection of the stand-in's own tells beforehand.
#include "wayland_probe.h"

#include <wayland-client.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// What the probe's listeners fill in.
struct Probe {
    std::vector<std::string>* interfaces;
    // Set by OnSyncDone and read by DispatchUntilDone as its only sign of success.
    bool done = false;
};

// Runs inside the dispatch calls, once for each global announced. The name is copied into a
// std::string because the argument belongs to the event and is gone after the listener returns.
void OnGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    static_cast<Probe*>(data)->interfaces->push_back(interface);
}

// Does nothing but must exist: libwayland aborts the process when an event reaches a null listener
// entry.
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

// Has static lifetime because libwayland keeps the pointer to the listener, not a copy.
const wl_registry_listener RegistryListener = {OnGlobal, OnGlobalRemove};

void OnSyncDone(void* data, wl_callback*, uint32_t) {
    static_cast<Probe*>(data)->done = true;
}

const wl_callback_listener SyncListener = {OnSyncDone};

// The compositor's name as the user gave it, for messages.
std::string DisplayName() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name != nullptr && *name != '\0' ? name : "wayland-0";
}

// Dispatches the connection's events until probe.done, without waiting past the deadline.
bool DispatchUntilDone(wl_display* display, const Probe& probe, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // One deadline for the whole exchange, so a steady stream of unrelated events cannot extend
    // the wait.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!probe.done) {
        // Announcing a read fails while events are still queued, so those are dispatched first.
        // Every successful announcement must then be matched by a read or a cancel on each way
        // out.
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                return false;
            }
        }
        if (probe.done) {
            wl_display_cancel_read(display);
            break;
        }
        // EAGAIN means only that the socket's buffer is full, so the wait goes on; other errors
        // end the probe.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd readable{wl_display_get_fd(display), POLLIN, 0};
        // The remaining time is tested before poll, to which a negative timeout would mean waiting
        // without end. It is cut to whole milliseconds, so 0.4 ms left counts as expired.
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            wl_display_cancel_read(display);
            return false;
        }
        // Reading uses up the announced read even when it fails, so no cancel follows. It only
        // queues the events; the dispatch after it runs the listeners that may set probe.done.
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace

// The first argument outranks the second, but a value that is neither name exactly is passed over:
// "auto" with "wayland" gives Wayland, and "wayland,x11" alone gives Automatic.
DriverRequest RequestedDriver(const char* platformVideo, const char* sdlVideoDriver) {
    for (const char* value : {platformVideo, sdlVideoDriver}) {
        if (value == nullptr) {
            continue;
        }
        if (std::strcmp(value, "x11") == 0) {
            return DriverRequest::X11;
        }
        if (std::strcmp(value, "wayland") == 0) {
            return DriverRequest::Wayland;
        }
    }
    return DriverRequest::Automatic;
}

// Empty when nothing is missing. Without an output and a seat, the list reads "wl_output
// (outputs), wl_seat (keyboard and pointer)", in the table's order; repeated interfaces do no
// harm.
std::string MissingGlobals(const std::vector<std::string>& interfaces) {
    struct Need {
        const char* interface;
        const char* what;
    };
    static constexpr Need Needs[] = {
        {"wl_compositor", "surfaces"},       {"wl_shm", "shared-memory buffers"},
        {"xdg_wm_base", "desktop windows"},  {"wl_output", "outputs"},
        {"wl_seat", "keyboard and pointer"},
    };
    std::string missing;
    for (const Need& need : Needs) {
        if (std::find(interfaces.begin(), interfaces.end(), need.interface) == interfaces.end()) {
            missing +=
                std::string(missing.empty() ? "" : ", ") + need.interface + " (" + need.what + ")";
        }
    }
    return missing.empty() ? missing
                           : "the Wayland compositor at WAYLAND_DISPLAY=" + DisplayName() +
                                 " offers no " + missing + ", which the program's window needs";
}

std::string SocketObstacle(const char* waylandDisplay, const char* runtimeDir,
                           const char* waylandSocket) {
    const auto set = [](const char* value) { return value != nullptr && *value != '\0'; };
    // An inherited socket or an absolute path needs no runtime folder; a relative name does.
    if (set(waylandSocket) || (set(waylandDisplay) && waylandDisplay[0] == '/') ||
        set(runtimeDir)) {
        return {};
    }
    return "no Wayland compositor could be reached at WAYLAND_DISPLAY=" +
           std::string(set(waylandDisplay) ? waylandDisplay : "wayland-0") +
           " (XDG_RUNTIME_DIR, the folder of its socket, is not set)";
}

// On failure the list may be partly filled, so it is to be read only after true.
bool ProbeCompositor(std::vector<std::string>* interfaces, std::string* error, int timeoutMs) {
    *error = SocketObstacle(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"),
                            std::getenv("WAYLAND_SOCKET"));
    if (!error->empty()) {
        return false;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        *error = "no Wayland compositor could be reached at WAYLAND_DISPLAY=" + DisplayName() +
                 " (" + std::strerror(errno) + ")";
        return false;
    }
    Probe probe{interfaces};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &probe);
    // Requested after the registry: the compositor answers in order, so its reply marks the end of
    // the initial globals.
    wl_callback* sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &SyncListener, &probe);
    const bool answered = DispatchUntilDone(display, probe, timeoutMs);
    // The proxies go before the connection they belong to.
    wl_callback_destroy(sync);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered) {
        *error = "the Wayland compositor at WAYLAND_DISPLAY=" + DisplayName() + " did not answer";
    }
    return answered;
}

DriverChoice ChooseVideoDriver() {
    DriverChoice choice;
    const DriverRequest request =
        RequestedDriver(std::getenv("QUORVEL_PLATFORM_VIDEO"), std::getenv("SDL_VIDEODRIVER"));
    if (request == DriverRequest::X11) {
        return choice;
    }
    const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    // An explicit request for Wayland is probed even with WAYLAND_DISPLAY unset.
    if (request == DriverRequest::Automatic &&
        (waylandDisplay == nullptr || *waylandDisplay == '\0')) {
        return choice; // not a Wayland session
    }
    std::vector<std::string> interfaces;
    std::string obstacle;
    if (ProbeCompositor(&interfaces, &obstacle)) {
        obstacle = MissingGlobals(interfaces);
    }
    if (obstacle.empty()) {
        choice.driver = VideoDriver::Wayland;
        return choice;
    }
    choice.waylandObstacle = obstacle;
    // Under Automatic the obstacle is only recorded: InitVideo goes on with X11 and adds it to the
    // message if that fails too.
    choice.failed = request == DriverRequest::Wayland;
    return choice;
}

} // namespace platform

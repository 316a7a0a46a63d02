// A private headless Wayland compositor for the tests: sway (wlroots' headless backend, pixman
// renderer, no input devices; a seat that virtual keyboards join) or weston (its headless
// backend, which has no seat; or in a window of a sway, with the seat sway gives it). Sway
// refuses to run as root, so as root both run as the unprivileged user `nobody`, in a runtime
// directory of their own that the tests, as root, reach all the same. Everything is stopped in
// the destructor, and killed by the kernel if the test process dies first.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "xharness.h"

namespace wltest {

struct CompositorOptions {
    // NestedWeston: weston in a window of a sway (its Wayland backend), with the seat sway gives
    // it, for a compositor with a seat and without server-side decorations; the program goes to
    // weston, the tools to sway.
    enum class Kind { Sway, Weston, NestedWeston };
    Kind kind = Kind::Sway;
    // Sway: Xwayland for X clients, its DISPLAY in XDisplay().
    bool xwayland = false;
    // Sway: the program's windows float at the size they ask for instead of being tiled to
    // fill the output.
    bool floating = true;
    int width = 1280;
    int height = 1024;
    int scale = 1; // sway: the output's scale
};

// The user a compositor runs as.
struct RunAs {
    uid_t uid;
    gid_t gid;
};

class Compositor {
public:
    explicit Compositor(const CompositorOptions& options = {});
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // What a client needs to reach it: XDG_RUNTIME_DIR, WAYLAND_DISPLAY and, for sway,
    // SWAYSOCK.
    const std::vector<std::pair<std::string, std::string>>& ClientEnvironment() const {
        return environment_;
    }
    // What the program needs to reach it: the same, but weston's for NestedWeston.
    const std::vector<std::pair<std::string, std::string>>& ProgramEnvironment() const {
        return programEnvironment_;
    }
    // Runs a shell command as a client (swaymsg, grim, wtype) and returns its standard output;
    // status gets its exit status.
    std::string Run(const std::string& command, int* status = nullptr) const;
    // Sway with Xwayland: the X display (":N") its X clients use.
    const std::string& XDisplay() const { return xDisplay_; }
    // What the compositor wrote so far, for failure messages.
    std::string Log() const;
    pid_t Pid() const { return pid_; }

private:
    void StartNestedWeston(const CompositorOptions& options, const RunAs& user);
    void Stop();

    std::string runtimeDir_;
    std::string xDisplay_;
    std::vector<std::pair<std::string, std::string>> environment_;
    std::vector<std::pair<std::string, std::string>> programEnvironment_;
    pid_t pid_ = -1;
    pid_t westonPid_ = -1;
    pid_t keyboardPid_ = -1;
};

// The rectangle of the inside of the first window with this app id (sway), from swaymsg's tree:
// x, y, width, height on the output; nothing when there is none.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
std::optional<Rect> WindowRect(const Compositor& compositor, const std::string& appId);
// The node of that window in the tree, as JSON, or empty.
std::string WindowNode(const Compositor& compositor, const std::string& appId);
// Waits until a window with this app id is shown; bounded by timeout.
std::optional<Rect> WaitForWindow(const Compositor& compositor, const std::string& appId,
                                  std::chrono::milliseconds timeout);
// The output's pixels in this rectangle, through the screen-copy protocol (grim), in output
// pixels (twice the rectangle's size at scale 2); an empty image when it fails.
xharness::Image Screenshot(const Compositor& compositor, const Rect& rect);

// The processor time a process has used so far (user and system), in milliseconds.
long CpuMilliseconds(pid_t pid);
// The number of lines in a file (a frame log), 0 when it cannot be read.
int LineCount(const std::string& path);

} // namespace wltest

#include "xharness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace xharness {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(errno ? Concat(what, ": ", std::strerror(errno)) : what);
}

// Starts argv with the given environment. In the child, stdinFd/stderrFd (when not -1) replace
// standard input/error and keepFd (when not -1) stays open as itself; the child is killed if
// the harness dies. Only async-signal-safe calls happen between fork and exec.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stderrFd,
            int keepFd) {
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0) {
        Fail("fork");
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        if (stderrFd >= 0) {
            dup2(stderrFd, 2);
        }
        if (keepFd >= 0) {
            fcntl(keepFd, F_SETFD, 0);
        }
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// Waits for pid to exit for at most timeout; returns its wait status.
std::optional<int> WaitPid(pid_t pid, milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            return status;
        }
        if (r < 0 && errno != EINTR) {
            return std::nullopt;
        }
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        usleep(5000);
    }
}

void StopProcess(pid_t pid) {
    kill(pid, SIGTERM);
    if (!WaitPid(pid, milliseconds(5000))) {
        kill(pid, SIGKILL);
        WaitPid(pid, milliseconds(5000));
    }
}

std::optional<std::string> TextProperty(Display* display, Window window, const char* name,
                                        const char* type) {
    const Atom property = XInternAtom(display, name, False);
    const Atom wanted = XInternAtom(display, type, False);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 4096, False, wanted, &actualType, &format,
                           &count, &after, &data) != Success ||
        data == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    if (actualType == wanted && format == 8) {
        text = std::string(reinterpret_cast<char*>(data), count);
    }
    XFree(data);
    return text;
}

// Errors about windows that vanish while being inspected are expected; they must not end the
// harness (Xlib's default handler exits).
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

void FindViewable(Display* display, Window window, const std::string& title,
                  std::vector<Window>& found) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
        WindowTitle(display, window) == title) {
        found.push_back(window);
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) {
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        FindViewable(display, children[i], title, found);
    }
    if (children != nullptr) {
        XFree(children);
    }
}

std::vector<Window> ViewableWindowsTitled(Display* display, const std::string& title) {
    XSync(display, False);
    std::vector<Window> found;
    FindViewable(display, DefaultRootWindow(display), title, found);
    XSync(display, False);
    return found;
}

} // namespace

// --- VirtualDisplay ---

VirtualDisplay::VirtualDisplay(int width, int height, int depth,
                               const std::vector<std::string>& options) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        Fail("pipe");
    }
    const std::string screen =
        Concat(std::to_string(width), "x", std::to_string(height), "x", std::to_string(depth));
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const char* log = std::getenv("XHARNESS_XVFB_LOG"); // set to see the server's own messages
    std::vector<std::string> argv = {"Xvfb",      "-displayfd", std::to_string(pipeFds[1]),
                                     "-screen",   "0",          screen,
                                     "-nolisten", "tcp",        "-noreset"};
    argv.insert(argv.end(), options.begin(), options.end());
    pid_ = Spawn(argv, env, log != nullptr ? -1 : devNull, pipeFds[1]);
    close(devNull);
    close(pipeFds[1]);

    // The server writes its display number and a newline once it accepts connections.
    std::string number;
    const auto deadline = Clock::now() + milliseconds(30000);
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        pollfd p{pipeFds[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
            break;
        }
        char buffer[32];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        number.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    if (number.find('\n') == std::string::npos) {
        StopProcess(pid_);
        errno = 0;
        Fail("Xvfb did not report a display number");
    }
    name_ = Concat(":", number.substr(0, number.find('\n')));
    XSetErrorHandler(IgnoreErrors);
    connection_ = XOpenDisplay(name_.c_str());
    if (connection_ == nullptr) {
        StopProcess(pid_);
        errno = 0;
        Fail(Concat("cannot connect to Xvfb on ", name_));
    }
}

VirtualDisplay::~VirtualDisplay() {
    if (connection_ != nullptr) {
        XCloseDisplay(connection_);
    }
    StopProcess(pid_);
}

// --- ChildProcess ---

ChildProcess::ChildProcess(std::vector<std::string> argv,
                           std::vector<std::pair<std::string, std::string>> env,
                           std::vector<std::string> unset) {
    std::vector<std::string> environment;
    auto overridden = [&](const std::string& entry) {
        const std::string key = entry.substr(0, entry.find('='));
        for (const auto& u : unset) {
            if (u == key) {
                return true;
            }
        }
        for (const auto& [k, v] : env) {
            if (k == key) {
                return true;
            }
        }
        return false;
    };
    for (char** e = environ; *e != nullptr; ++e) {
        if (!overridden(*e)) {
            environment.emplace_back(*e);
        }
    }
    for (const auto& [k, v] : env) {
        environment.push_back(Concat(k, "=", v));
    }

    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0 || pipe2(stopPipe_, O_CLOEXEC) != 0) {
        Fail("pipe");
    }
    pid_ = Spawn(argv, environment, errPipe[1], -1);
    close(errPipe[1]);
    reader_ = std::thread([this, fd = errPipe[0]] { ReadStderr(fd); });
}

ChildProcess::~ChildProcess() {
    if (!exitCode_) {
        StopProcess(pid_);
    }
    // Stop the reader even if a grandchild still holds the pipe open.
    const char stop = 1;
    [[maybe_unused]] const ssize_t n = write(stopPipe_[1], &stop, 1);
    reader_.join();
    close(stopPipe_[0]);
    close(stopPipe_[1]);
}

void ChildProcess::ReadStderr(int fd) {
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (p[1].revents != 0) {
            break;
        }
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        std::lock_guard lock(mutex_);
        stderr_.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    std::lock_guard lock(mutex_);
    eof_ = true;
    drained_.notify_all();
}

std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds timeout) {
    if (!exitCode_) {
        if (const auto status = WaitPid(pid_, timeout)) {
            exitCode_ = WIFEXITED(*status)     ? WEXITSTATUS(*status)
                        : WIFSIGNALED(*status) ? 128 + WTERMSIG(*status)
                                               : -1;
        }
    }
    return exitCode_;
}

bool ChildProcess::Running() {
    return !WaitExit(milliseconds(0));
}

std::string ChildProcess::CapturedStderr() {
    std::unique_lock lock(mutex_);
    if (exitCode_) {
        drained_.wait_for(lock, milliseconds(2000), [this] { return eof_; });
    }
    return stderr_;
}

// --- Windows ---

std::optional<Window> WaitForMappedWindow(Display* display, const std::string& title,
                                          std::chrono::milliseconds timeout) {
    std::optional<Window> window;
    WaitUntil(
        [&] {
            const auto found = ViewableWindowsTitled(display, title);
            if (!found.empty()) {
                window = found.front();
            }
            return window.has_value();
        },
        timeout);
    return window;
}

bool AnyMappedWindowTitled(Display* display, const std::string& title) {
    return !ViewableWindowsTitled(display, title).empty();
}

std::string WindowTitle(Display* display, Window window) {
    if (auto name = TextProperty(display, window, "_NET_WM_NAME", "UTF8_STRING")) {
        return *name;
    }
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

std::string WindowClass(Display* display, Window window) {
    XClassHint hint{nullptr, nullptr};
    std::string result;
    if (XGetClassHint(display, window, &hint)) {
        if (hint.res_class != nullptr) {
            result = hint.res_class;
        }
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return result;
}

std::pair<int, int> WindowSize(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) {
        return {0, 0};
    }
    return {attributes.width, attributes.height};
}

Image CaptureWindow(Display* display, Window window) {
    Image image;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) {
        return image;
    }
    XImage* x = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                          static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (x == nullptr) {
        return image;
    }
    // Scale each channel from the visual's mask to eight bits.
    auto channel = [](unsigned long pixel, unsigned long mask) -> std::uint32_t {
        if (mask == 0) {
            return 0;
        }
        int shift = 0;
        while (((mask >> shift) & 1) == 0) {
            ++shift;
        }
        const unsigned long max = mask >> shift;
        return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / max);
    };
    image.width = attributes.width;
    image.height = attributes.height;
    image.pixels.resize(static_cast<std::size_t>(image.width) *
                        static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        for (int xPos = 0; xPos < image.width; ++xPos) {
            const unsigned long p = XGetPixel(x, xPos, y);
            image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                         static_cast<std::size_t>(xPos)] = channel(p, x->red_mask) << 16 |
                                                           channel(p, x->green_mask) << 8 |
                                                           channel(p, x->blue_mask);
        }
    }
    XDestroyImage(x);
    return image;
}

void FocusWindow(Display* display, Window window) {
    const auto [width, height] = WindowSize(display, window);
    XWarpPointer(display, None, window, 0, 0, 0, 0, width / 2, height / 2);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
}

void PressKey(Display* display, KeySym key) {
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

void RequestClose(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

void ResizeWindow(Display* display, Window window, int width, int height) {
    XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
}

void SetHiddenState(Display* display, Window window, bool hidden) {
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    if (hidden) {
        Atom value = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
        XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&value), 1);
    } else {
        XDeleteProperty(display, window, state);
    }
}

} // namespace xharness

/*
 * Starts private X servers, runs programs against them, and finds, inspects, captures and drives
 * the windows those programs open. A VirtualDisplay launches the server through Spawn, learns its
 * display number over a pipe, connects, and then starts the optional window manager and
 * compositor, in that order. DisplayRelay and ChildProcess each own a background thread that
 * sleeps in poll, is woken by a byte on a stop pipe, and is joined before its descriptors are
 * closed. The window functions work on a plain Display connection, and several ask DisplayManaged
 * first to choose between a request to the window manager and a direct change. Setup failures
 * throw through Fail, while window queries answer a vanished window with an empty or zero result.
 */
#include "xharness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace xharness {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Appends the system's reason whenever errno is nonzero. Callers whose failure did not come from a
// system call set errno to 0 first, or an unrelated earlier error would end up in the message.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(errno ? Concat(what, ": ", std::strerror(errno)) : what);
}

// Starts argv with the given environment. In the child, stdinFd/stderrFd (when not -1) replace
// standard input/error and keepFd (when not -1) stays open as itself; the child is killed if
// the harness dies. Only async-signal-safe calls happen between fork and exec.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stderrFd,
            int keepFd) {
    // The pointer arrays are built before the fork because allocating memory in the child could
    // deadlock if another thread held the allocator's lock. They borrow the strings of argv and
    // env, which outlive the exec call.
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
        // Linux ties this signal to the thread that called fork, not to the whole process, so
        // Spawn must not be called from a thread that ends before the child should.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the harness died before prctl took effect, the signal would never come. A changed
        // parent process id reveals that case.
        if (getppid() != parent) {
            _exit(127);
        }
        const int devNull = open("/dev/null", O_RDWR);
        // dup2 clears close-on-exec on the copy, so descriptors opened with O_CLOEXEC still reach
        // the new program as 0 and 2. Standard output is left as inherited.
        dup2(devNull, 0);
        if (stderrFd >= 0) {
            dup2(stderrFd, 2);
        }
        if (keepFd >= 0) {
            // Clears close-on-exec in the child's own table only. The descriptor keeps its number,
            // which lets StartServer name it on the server's command line.
            fcntl(keepFd, F_SETFD, 0);
        }
        // The program is looked up in the PATH of the harness, not in the one in envp. A failed
        // exec shows up to the parent only as exit status 127.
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

// Asks politely, gives the process five seconds, then kills it. Either wait also reaps the
// process, so no zombie stays behind.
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
    // The length is counted in 32-bit units, so 4096 reads at most 16384 bytes and a longer text
    // is cut there.
    if (XGetWindowProperty(display, window, property, 0, 4096, False, wanted, &actualType, &format,
                           &count, &after, &data) != Success ||
        data == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    // A property of another type is reported as Success with no items, so without this check it
    // would pass for an empty string instead of a missing one.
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

// Walks the tree depth first and goes on into the children of every window, matching or not,
// because a window manager may have moved the client inside a frame. Parents are found before
// their descendants, and siblings in stacking order from the bottom up. IsViewable also demands
// that all ancestors are mapped.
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
    // A window that vanished during the walk makes this fail, which ends only this branch of the
    // search.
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

const char* WindowManager() {
    const char* manager = std::getenv("XHARNESS_WINDOW_MANAGER");
    return manager != nullptr && *manager != '\0' ? manager : nullptr;
}

namespace {

std::vector<std::string> Environment() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    return env;
}

// An Xorg configuration for its dummy driver with one screen of this size and depth, whose one
// display mode has the refresh rate given: the mode's timings make pixel clock / (horizontal
// total x vertical total) that rate, which is how clients read it through RandR.
std::string DummyConfiguration(const ScreenSize& screen, int refreshRate) {
    const int horizontalTotal = screen.width + 160;
    const int verticalTotal = screen.height + 30;
    char clock[32];
    // The cast comes first so that the whole product is computed in double: 4000 x 2190 x 300 is
    // 2,628,000,000, which does not fit in a 32-bit int.
    std::snprintf(clock, sizeof clock, "%.3f",
                  static_cast<double>(horizontalTotal) * verticalTotal * refreshRate / 1e6);
    // The name appears in both the Modeline and the Modes entry, and the two must agree or the
    // screen would not select this mode.
    const std::string mode =
        Concat(std::to_string(screen.width), "x", std::to_string(screen.height), "_",
               std::to_string(refreshRate));
    const auto n = [](int value) { return std::to_string(value); };
    // The Modeline lists, for each direction, the visible size, the start and end of the sync
    // pulse, and the total, which must not decrease: 1920 1936 2000 2080 and 1080 1083 1086 1110
    // in the example above. The wide sync ranges keep the server from rejecting unusual sizes and
    // rates as beyond the monitor.
    return Concat("Section \"ServerFlags\"\n"
                  "    Option \"AutoAddDevices\" \"false\"\n"
                  "    Option \"AutoAddGPU\" \"false\"\n"
                  "    Option \"DontVTSwitch\" \"true\"\n"
                  "EndSection\n"
                  "Section \"Device\"\n"
                  "    Identifier \"card\"\n"
                  "    Driver \"dummy\"\n"
                  "    VideoRam 65536\n"
                  "EndSection\n"
                  "Section \"Monitor\"\n"
                  "    Identifier \"monitor\"\n"
                  "    HorizSync 1.0 - 10000.0\n"
                  "    VertRefresh 1.0 - 1000.0\n"
                  "    Modeline \"",
                  mode, "\" ", clock, " ", n(screen.width), " ", n(screen.width + 16), " ",
                  n(screen.width + 80), " ", n(horizontalTotal), " ", n(screen.height), " ",
                  n(screen.height + 3), " ", n(screen.height + 6), " ", n(verticalTotal),
                  "\n"
                  "EndSection\n"
                  "Section \"Screen\"\n"
                  "    Identifier \"screen\"\n"
                  "    Device \"card\"\n"
                  "    Monitor \"monitor\"\n"
                  "    DefaultDepth ",
                  n(screen.depth),
                  "\n"
                  "    SubSection \"Display\"\n"
                  "        Depth ",
                  n(screen.depth),
                  "\n"
                  "        Modes \"",
                  mode,
                  "\"\n"
                  "    EndSubSection\n"
                  "EndSection\n");
}

// The window a window manager names on the root as its own (_NET_SUPPORTING_WM_CHECK), or 0.
Window ManagerCheckWindow(Display* display) {
    const auto items = LongsProperty(display, DefaultRootWindow(display),
                                     "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
    return items.size() == 1 ? static_cast<Window>(items[0]) : 0;
}

bool DisplayManaged(Display* display) {
    return ManagerCheckWindow(display) != 0;
}

// True once the window manager maps a window that asks to be mapped. A manager names itself on
// the root before it handles requests, and a window mapped in between can be lost for good
// (openbox drops the requests that come while it starts), so one small window after another
// asks until one is mapped.
bool ManagerMapsWindows(Display* display) {
    const auto deadline = Clock::now() + milliseconds(20000);
    while (Clock::now() < deadline) {
        const Window probe =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        // Once a manager has claimed the root, this turns into a request to it, so the window
        // becomes viewable only if the manager acts on it.
        XMapWindow(display, probe);
        XSync(display, False);
        // Each probe gets 200 ms, so a slow manager sees up to about a hundred of them before the
        // deadline. A lost request costs one probe and not the whole wait.
        const bool mapped = WaitUntil(
            [&] {
                XWindowAttributes attributes{};
                return XGetWindowAttributes(display, probe, &attributes) &&
                       attributes.map_state == IsViewable;
            },
            milliseconds(200));
        XDestroyWindow(display, probe);
        XSync(display, False);
        if (mapped) {
            return true;
        }
    }
    return false;
}

} // namespace

VirtualDisplay::VirtualDisplay(int width, int height, int depth,
                               const std::vector<std::string>& options)
    : VirtualDisplay(DisplayOptions{{ScreenSize{width, height, depth}}, options}) {}

// The steps build on each other: the manager and compositor need the name of the running server,
// and the checks that they are ready need the connection. With connect off, only the server is
// started and no error handler is installed.
VirtualDisplay::VirtualDisplay(const DisplayOptions& options) {
    StartServer(options);
    if (!options.connect) {
        return;
    }
    // The handler applies to the whole process, not to one connection. With it in place, requests
    // about a missing window fail through their return values, which the window functions check.
    XSetErrorHandler(IgnoreErrors);
    connection_ = XOpenDisplay(name_.c_str());
    if (connection_ == nullptr) {
        // The destructor does not run for an object whose constructor throws, so the server has to
        // be stopped here.
        StopProcess(pid_);
        errno = 0;
        Fail(Concat("cannot connect to the X server on ", name_));
    }
    // An explicit command wins even if windowManager is off. Otherwise the environment's manager
    // is used when windowManager is on, and an empty string means none.
    const std::string manager = !options.windowManagerCommand.empty() ? options.windowManagerCommand
                                : options.windowManager && WindowManager() != nullptr
                                    ? WindowManager()
                                    : "";
    if (!manager.empty()) {
        // The string becomes a single argument, so it must be a program name or path with no
        // arguments of its own.
        managerPid_ = StartHelper({manager});
        if (!WaitUntil([&] { return DisplayManaged(connection_); }, milliseconds(20000)) ||
            !ManagerMapsWindows(connection_)) {
            errno = 0;
            Fail(Concat("the window manager ", manager, " did not take the display"));
        }
    }
    if (options.compositor) {
        compositorPid_ = StartHelper({"xcompmgr"});
        // By convention a compositing manager owns this selection for screen 0 while it runs, so
        // an owner means that compositing has started.
        const Atom selection = XInternAtom(connection_, "_NET_WM_CM_S0", False);
        if (!WaitUntil([&] { return XGetSelectionOwner(connection_, selection) != None; },
                       milliseconds(20000))) {
            errno = 0;
            Fail("xcompmgr did not take the display");
        }
    }
}

// Blocks until the server accepts connections, then leaves its process id in pid_ and its display
// name in name_. A nonzero refreshRate selects Xorg with the dummy driver and uses the first
// screen only, so the list must not be empty; otherwise Xvfb gets all the screens.
void VirtualDisplay::StartServer(const DisplayOptions& options) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        Fail("pipe");
    }
    // The launcher's words come first, so the server program is always at index launcher.size(),
    // which the error message below relies on. With a launcher of two words it is argv[2].
    std::vector<std::string> argv = options.launcher;
    if (options.refreshRate != 0) {
        char path[] = "/tmp/xharness-xorg-XXXXXX";
        // mkstemp writes the final name into path, so the array must be writable, and it is this
        // changed text that is stored in configPath_.
        const int fd = mkstemp(path);
        if (fd < 0) {
            Fail("mkstemp");
        }
        const std::string config = DummyConfiguration(options.screens.front(), options.refreshRate);
        const bool written =
            write(fd, config.data(), config.size()) == static_cast<ssize_t>(config.size());
        close(fd);
        configPath_ = path;
        if (!written) {
            Fail("writing the Xorg configuration");
        }
        argv.insert(argv.end(), {"Xorg", "-config", configPath_, "-logfile",
                                 Concat(configPath_, ".log"), "-novtswitch", "-sharevts"});
    } else {
        argv.emplace_back("Xvfb");
        for (std::size_t i = 0; i < options.screens.size(); ++i) {
            const ScreenSize& screen = options.screens[i];
            argv.insert(argv.end(),
                        {"-screen", std::to_string(i),
                         Concat(std::to_string(screen.width), "x", std::to_string(screen.height),
                                "x", std::to_string(screen.depth))});
        }
    }
    // The server picks a free display number itself and reports it on this descriptor, so servers
    // running side by side need not agree on numbers. The number is valid in the child because
    // Spawn keeps the descriptor open.
    argv.insert(argv.end(), {"-displayfd", std::to_string(pipeFds[1])});
    // Without -noreset the server resets itself whenever its last client disconnects, which drops
    // state such as root window properties.
    if (!options.reset) {
        argv.emplace_back("-noreset");
    }
    if (options.tcp) {
        argv.insert(argv.end(), {"-listen", "tcp"});
    } else {
        argv.insert(argv.end(), {"-nolisten", "tcp"});
    }
    argv.insert(argv.end(), options.serverOptions.begin(), options.serverOptions.end());
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const char* log = std::getenv("XHARNESS_XVFB_LOG"); // set to see the server's own messages
    // With the variable set, -1 leaves the server writing to the harness's own standard error.
    pid_ = Spawn(argv, Environment(), log != nullptr ? -1 : devNull, pipeFds[1]);
    close(devNull);
    // With this copy closed the server holds the only write end, so a server that dies early gives
    // end of file at once instead of using up the 30 seconds.
    close(pipeFds[1]);

    // The server writes its display number and a newline once it accepts connections.
    std::string number;
    const auto deadline = Clock::now() + milliseconds(30000);
    // The number may arrive in pieces, so reading goes on until the newline. Each poll gets only
    // the time left, so the pieces cannot stretch the deadline.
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
    // A missing newline covers a timeout, a server that exited and a failed read alike.
    if (number.find('\n') == std::string::npos) {
        StopProcess(pid_);
        errno = 0;
        Fail(Concat(argv[options.launcher.size()], " did not report a display number"));
    }
    // The text "99" followed by a newline becomes the display name ":99".
    name_ = Concat(":", number.substr(0, number.find('\n')));
}

pid_t VirtualDisplay::StartHelper(const std::vector<std::string>& argv) {
    std::vector<std::string> env = Environment();
    // The inherited DISPLAY must go before the new one is added, since getenv returns the first
    // match and the helper would otherwise connect to the user's own display.
    std::erase_if(env, [](const std::string& e) { return e.starts_with("DISPLAY="); });
    env.push_back(Concat("DISPLAY=", name_));
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = Spawn(argv, env, devNull, -1);
    close(devNull);
    return pid;
}

// The helpers are clients of the server, so they are stopped while it still runs, and the
// harness's own connection is closed before the server goes. The configuration and log are removed
// last, when no server is using them.
VirtualDisplay::~VirtualDisplay() {
    for (pid_t helper : {compositorPid_, managerPid_}) {
        if (helper > 0) {
            StopProcess(helper);
        }
    }
    if (connection_ != nullptr) {
        XCloseDisplay(connection_);
    }
    StopProcess(pid_);
    if (!configPath_.empty()) {
        std::remove(configPath_.c_str());
        std::remove(Concat(configPath_, ".log").c_str());
    }
}

// --- DisplayRelay ---

namespace {

// A path longer than sun_path is cut to fit and still terminated. The socket paths built here,
// such as /tmp/.X11-unix/X7000, are far shorter.
sockaddr_un SocketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    return address;
}

// Reads bytes and the descriptors that came with them (which recvmsg always takes: read()
// would drop them just the same).
ssize_t ReceiveWithDescriptors(int from, char* buffer, std::size_t size, std::vector<int>* fds) {
    iovec part{buffer, size};
    // Has room for 16 descriptors and is aligned because the headers are read in place.
    alignas(cmsghdr) char control[CMSG_SPACE(16 * sizeof(int))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(from, &message, MSG_CMSG_CLOEXEC);
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); n >= 0 && c != nullptr;
         c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            // cmsg_len includes the header, so that is taken off first: with two descriptors 8
            // bytes remain, and 8 / 4 gives 2.
            const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t k = 0; k < count; ++k) {
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(c) + k * sizeof(int), sizeof fd);
                fds->push_back(fd);
            }
        }
    }
    return n;
}

// Needs between 1 and 16 descriptors, the room in the control buffer. The result can be less than
// size, in which case the descriptors have already gone with the bytes sent and the caller sends
// only the rest. The caller's own descriptors stay open.
ssize_t SendWithDescriptors(int to, const char* buffer, std::size_t size,
                            const std::vector<int>& fds) {
    iovec part{const_cast<char*>(buffer), size};
    alignas(cmsghdr) char control[CMSG_SPACE(16 * sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    // Must be set before CMSG_FIRSTHDR, which looks at this length to decide whether there is a
    // header at all.
    message.msg_controllen = CMSG_SPACE(fds.size() * sizeof(int));
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(fds.size() * sizeof(int));
    std::memcpy(CMSG_DATA(c), fds.data(), fds.size() * sizeof(int));
    return sendmsg(to, &message, MSG_NOSIGNAL);
}

} // namespace

// Expects a local name such as ":99"; dropping the colon gives the server's socket,
// /tmp/.X11-unix/X99. Clients connect to name_ instead, and the relay opens one server connection
// for each of them.
DisplayRelay::DisplayRelay(const std::string& displayName, bool passDescriptors)
    : passDescriptors_(passDescriptors) {
    serverPath_ = Concat("/tmp/.X11-unix/X", displayName.substr(1));
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || pipe2(stopPipe_, O_CLOEXEC) != 0) {
        Fail("socket");
    }
    // The first free display number from a range the tests' servers do not use.
    for (int number = 7000; number < 8000 && path_.empty(); ++number) {
        const std::string path = Concat("/tmp/.X11-unix/X", std::to_string(number));
        const sockaddr_un address = SocketAddress(path);
        // bind also refuses a path that exists, so if another process takes the number after the
        // access check, the loop just moves on with the same, still unbound socket.
        if (access(path.c_str(), F_OK) != 0 &&
            bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            path_ = path;
            name_ = Concat(":", std::to_string(number));
        }
    }
    if (path_.empty() || listen(listener_, 16) != 0) {
        Fail("no display number for a relay");
    }
    // Started last because Relay uses the listener, the stop pipe and the server path from its
    // first pass.
    thread_ = std::thread([this] { Relay(); });
}

// The byte wakes the thread out of poll, and the join must come before the closes because the
// thread still uses these descriptors. Closing a Unix socket leaves its file behind, so that is
// unlinked separately.
DisplayRelay::~DisplayRelay() {
    const char stop = 1;
    [[maybe_unused]] const ssize_t n = write(stopPipe_[1], &stop, 1);
    thread_.join();
    close(listener_);
    close(stopPipe_[0]);
    close(stopPipe_[1]);
    unlink(path_.c_str());
}

// Serves all connections from one thread. Every pass builds the poll list anew: the stop pipe, the
// listener, then two entries per pair, client before server.
void DisplayRelay::Relay() {
    std::vector<std::pair<int, int>> pairs; // each connection: (client, server)
    for (;;) {
        std::vector<pollfd> polled = {{stopPipe_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const auto& [client, server] : pairs) {
            polled.push_back({client, POLLIN, 0});
            polled.push_back({server, POLLIN, 0});
        }
        if (poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (polled[0].revents != 0) {
            break;
        }
        // Taken before a new pair is added, because that pair has no entry in polled yet and
        // reading one would run past the end.
        const std::size_t polledPairs = pairs.size();
        if (polled[1].revents & POLLIN) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_un address = SocketAddress(serverPath_);
            if (client >= 0 && server >= 0 &&
                connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                pairs.emplace_back(client, server);
            } else {
                close(client);
                close(server);
            }
        }
        // Bytes only: read() drops whatever descriptors came with them.
        std::vector<std::size_t> ended;
        for (std::size_t i = 0; i < polledPairs; ++i) {
            for (int side = 0; side < 2; ++side) {
                // Pair i starts at index 2 + 2i, so the server side of pair 1 is entry 2 + 2 + 1 =
                // 5.
                const pollfd& p = polled[2 + 2 * i + static_cast<std::size_t>(side)];
                if (p.revents == 0) {
                    continue;
                }
                const int from = side == 0 ? pairs[i].first : pairs[i].second;
                const int to = side == 0 ? pairs[i].second : pairs[i].first;
                char buffer[65536];
                std::vector<int> fds;
                const ssize_t n = ReceiveWithDescriptors(from, buffer, sizeof buffer, &fds);
                bool sent = n > 0;
                // The descriptors go with the first bytes they came with, or not at all.
                ssize_t done = 0;
                // With passDescriptors_ off, the bytes are still forwarded but the descriptors are
                // closed below without being sent.
                if (sent && !fds.empty() && passDescriptors_) {
                    const ssize_t w =
                        SendWithDescriptors(to, buffer, static_cast<std::size_t>(n), fds);
                    sent = w > 0;
                    done = w > 0 ? w : 0;
                }
                // Sending gives the receiver duplicates, so the relay's copies are closed whether
                // or not they were passed on. Skipping this would leak descriptors for as long as
                // the relay runs.
                for (int fd : fds) {
                    close(fd);
                }
                // Continues after whatever SendWithDescriptors already sent, and repeats because a
                // write may take only part of the buffer.
                while (sent && done < n) {
                    const ssize_t w = write(to, buffer + done, static_cast<std::size_t>(n - done));
                    sent = w > 0;
                    done += w > 0 ? w : 0;
                }
                // End of file, a read error or a failed send ends the pair, while an interrupted
                // read is simply retried on the next pass. The break keeps a pair from being
                // listed twice, and so from being closed twice.
                if (!sent && !(n < 0 && errno == EINTR)) {
                    ended.push_back(i);
                    break;
                }
            }
        }
        // The indexes were added in rising order, so erasing from the back keeps the others valid.
        // With 0 and 2 ended, erasing 0 first would move pair 2 to index 1.
        for (auto i = ended.rbegin(); i != ended.rend(); ++i) {
            close(pairs[*i].first);
            close(pairs[*i].second);
            pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(*i));
        }
    }
    for (const auto& [client, server] : pairs) {
        close(client);
        close(server);
    }
}

// --- ChildProcess ---

ChildProcess::ChildProcess(std::vector<std::string> argv,
                           std::vector<std::pair<std::string, std::string>> env,
                           std::vector<std::string> unset) {
    std::vector<std::string> environment;
    // Compares whole names up to the first equals sign, so an override of PATH leaves PATHEXT
    // alone.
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
    // Added after the filtering, so a name given in both unset and env ends up set.
    for (const auto& [k, v] : env) {
        environment.push_back(Concat(k, "=", v));
    }

    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0 || pipe2(stopPipe_, O_CLOEXEC) != 0) {
        Fail("pipe");
    }
    pid_ = Spawn(argv, environment, errPipe[1], -1);
    // Only the child and its descendants now hold the write end, so the reader sees end of file
    // once they have all closed it.
    close(errPipe[1]);
    // The thread takes over the read end and closes it itself.
    reader_ = std::thread([this, fd = errPipe[0]] { ReadStderr(fd); });
}

ChildProcess::~ChildProcess() {
    // A known exit code means the process has been reaped and its pid may belong to another one,
    // which must not be signalled.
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

// Runs on the reader thread. stderr_ and eof_ are shared with CapturedStderr under mutex_, which
// is not held while waiting for output.
void ChildProcess::ReadStderr(int fd) {
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // The stop request is checked before the data, so output still in the pipe at that moment
        // is dropped.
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
    // Set however the loop ended, so that a waiting CapturedStderr is always released.
    eof_ = true;
    drained_.notify_all();
}

// The code is kept because waitpid hands out a status only once. A normal exit gives its own code
// and a signal gives 128 plus its number, as shells do, so SIGKILL gives 137. The result is empty
// if the process is still running at the timeout. The reader thread never touches exitCode_, so it
// needs no lock.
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

// Makes a single check without waiting. If the process has ended, this also reaps it and stores
// its exit code.
bool ChildProcess::Running() {
    return !WaitExit(milliseconds(0));
}

// While no exit has been seen through WaitExit or Running, this returns the output so far.
// Afterwards it gives the reader up to two seconds to empty the pipe, a limit that matters when a
// grandchild keeps the pipe open.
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
                // Several windows may share the title; the first in FindViewable's order is taken.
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

// Prefers the UTF-8 name and falls back to WM_NAME. A _NET_WM_NAME that is present but empty still
// wins, and a window with neither gives an empty title.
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
        // Xlib allocates both strings of the hint, so both are freed although only one is
        // returned.
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return result;
}

std::string WindowInstanceName(Display* display, Window window) {
    XClassHint hint{nullptr, nullptr};
    std::string result;
    if (XGetClassHint(display, window, &hint)) {
        if (hint.res_name != nullptr) {
            result = hint.res_name;
        }
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return result;
}

// Gives 0 when the window does not carry the property.
long WindowPid(Display* display, Window window) {
    const auto items = LongsProperty(display, window, "_NET_WM_PID", XA_CARDINAL, 1);
    return items.size() == 1 ? items[0] : 0;
}

std::vector<long> LongsProperty(Display* display, Window window, const char* name, Atom type,
                                long maxItems) {
    std::vector<long> items;
    // True means only look the name up: if no client has ever used it, the atom is None and no
    // window can have the property.
    const Atom property = XInternAtom(display, name, True);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (property == None ||
        XGetWindowProperty(display, window, property, 0, maxItems, False, type, &actualType,
                           &format, &count, &after, &data) != Success ||
        data == nullptr) {
        return items;
    }
    // Xlib returns items of format 32 as an array of long, even where long has 64 bits, so the
    // data must be read as long and not as 32-bit integers.
    if (format == 32 && (type == AnyPropertyType || actualType == type)) {
        const long* longs = reinterpret_cast<const long*>(data);
        items.assign(longs, longs + count);
    }
    XFree(data);
    return items;
}

std::pair<int, int> OuterPosition(Display* display, Window window) {
    // The ancestor that is a child of the root: the manager's frame, or the window itself.
    Window outer = window;
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, outer, &root, &parent, &children, &count)) {
            break;
        }
        if (children != nullptr) {
            XFree(children);
        }
        // A parent of 0 means that the root itself was passed in.
        if (parent == root || parent == 0) {
            break;
        }
        outer = parent;
    }
    XWindowAttributes attributes{};
    // Positions are relative to the parent, and the parent of outer is the root, so these are
    // screen coordinates. If the window is gone they stay 0, 0.
    XGetWindowAttributes(display, outer, &attributes);
    return {attributes.x, attributes.y};
}

SizeLimits WindowSizeLimits(Display* display, Window window) {
    XSizeHints hints{};
    long supplied = 0;
    SizeLimits limits;
    // A field of the hints has meaning only when its flag is set, so limits the window did not
    // state keep the defaults of SizeLimits.
    if (XGetWMNormalHints(display, window, &hints, &supplied)) {
        if (hints.flags & PMinSize) {
            limits.minWidth = hints.min_width;
            limits.minHeight = hints.min_height;
        }
        if (hints.flags & PMaxSize) {
            limits.maxWidth = hints.max_width;
            limits.maxHeight = hints.max_height;
        }
    }
    return limits;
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
    // The server refuses this unless the window is viewable and lies fully on the screen; the
    // result is then null and the caller gets an empty image.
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
            // Pixels are stored row by row from the top left, with red in bits 16 to 23, green in
            // 8 to 15 and blue in 0 to 7.
            image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                         static_cast<std::size_t>(xPos)] = channel(p, x->red_mask) << 16 |
                                                           channel(p, x->green_mask) << 8 |
                                                           channel(p, x->blue_mask);
        }
    }
    XDestroyImage(x);
    return image;
}

namespace {

// Sends an extended window manager hints (EWMH) client message to the root, for the manager.
void SendToManager(Display* display, Window window, const char* type, long a = 0, long b = 0,
                   long c = 0, long d = 0) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    // The event is delivered to the root, so this field is what tells the manager which window is
    // meant.
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    event.xclient.data.l[3] = d;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
}

} // namespace

// Demands an exact match, so focus on a child of the window does not count.
bool HasFocus(Display* display, Window window) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus == window;
}

bool FocusWindow(Display* display, Window window) {
    const auto [width, height] = WindowSize(display, window);
    XWarpPointer(display, None, window, 0, 0, 0, 0, width / 2, height / 2);
    if (!DisplayManaged(display)) {
        // With no manager the focus is set directly, and the function returns true without reading
        // it back. The window must be viewable for the server to accept this.
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        return true;
    }
    if (HasFocus(display, window)) {
        return true;
    }
    // Source 2: the request comes from the user (a pager or task bar), which managers obey.
    SendToManager(display, window, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
    return WaitUntil([&] { return HasFocus(display, window); }, milliseconds(5000));
}

// The key goes to whichever window has the focus, so FocusWindow normally comes first. No modifier
// is pressed, so XK_A produces the same key as XK_a.
void PressKey(Display* display, KeySym key) {
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

// The coordinates are relative to the window, but the button event goes to whatever lies under the
// pointer, so the window must not be covered at that point.
void Click(Display* display, Window window, int x, int y) {
    XWarpPointer(display, None, window, 0, 0, 0, 0, x, y);
    XSync(display, False);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

void RequestClose(Display* display, Window window) {
    if (DisplayManaged(display)) {
        // Here the time comes first and the source second, the reverse of _NET_ACTIVE_WINDOW.
        SendToManager(display, window, "_NET_CLOSE_WINDOW", CurrentTime, 2);
        return;
    }
    // With no manager, the harness sends the client the message a manager would. It is only a
    // request, which the program may answer with a prompt or ignore.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events it has selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

// Both sizes must be above zero. Under a window manager this becomes a request, so the final size
// may differ and may be reached only after this returns.
void ResizeWindow(Display* display, Window window, int width, int height) {
    XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
}

namespace {

// Writes the property that a manager would otherwise maintain. Both branches act on the whole
// state list, so any other state in it is lost, and the window itself stays mapped.
void SetHiddenState(Display* display, Window window, bool hidden) {
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    if (hidden) {
        Atom value = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
        XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&value), 1);
    } else {
        XDeleteProperty(display, window, state);
    }
    XSync(display, False);
}

} // namespace

void Minimise(Display* display, Window window) {
    if (DisplayManaged(display)) {
        // This only sends a message to the root, which has no effect without a manager to act on
        // it; hence the other branch.
        XIconifyWindow(display, window, DefaultScreen(display));
        XSync(display, False);
    } else {
        SetHiddenState(display, window, true);
    }
}

void Maximise(Display* display, Window window, bool maximised) {
    const auto atom = [&](const char* name) {
        return static_cast<long>(XInternAtom(display, name, False));
    };
    // The first value is the action, 1 to add and 0 to remove. Both atoms travel in one message,
    // so height and width change together, and the last value again marks the request as the
    // user's. It takes a window manager to act on it.
    SendToManager(display, window, "_NET_WM_STATE", maximised ? 1 : 0,
                  atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2);
}

// Undoes Minimise: under a manager by activating the window, otherwise by deleting the state
// property. It does not undo Maximise.
void Restore(Display* display, Window window) {
    if (DisplayManaged(display)) {
        SendToManager(display, window, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
    } else {
        SetHiddenState(display, window, false);
    }
}

} // namespace xharness

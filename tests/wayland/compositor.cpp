/*
 * Runs a headless sway or weston in a temporary runtime directory and questions it through shell
 * commands. The constructor writes the configuration, spawns the compositor and waits until it
 * offers an output; for sway it then adds a keyboard, the nested weston and the Xwayland display,
 * in that order. environment_ stays on the outer compositor, which swaymsg and grim talk to, while
 * programEnvironment_ moves to the nested weston when there is one. Stop ends the processes and
 * removes the directory; the failure paths call it themselves, because a constructor that throws
 * does not run the destructor.
 */
#include "compositor.h"

#include <wayland-client.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace wltest {
namespace {

using namespace std::chrono_literals;

// Makes the text one word for the shell. A single quote closes the quoting, adds an escaped quote
// and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// A file that cannot be opened gives an empty string, which callers here take as "not there yet"
// or "gone".
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The user the compositor runs as: ourselves, or `nobody` when we are root.
RunAs CompositorUser() {
    if (getuid() != 0) {
        return {getuid(), getgid()};
    }
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
        throw std::runtime_error("the compositor needs an unprivileged user: no user `nobody`");
    }
    return {nobody->pw_uid, nobody->pw_gid};
}

// The names of the globals a compositor offers, through one round trip; empty when it cannot
// be reached.
std::vector<std::string> Globals(const std::string& socketPath) {
    std::vector<std::string> names;
    wl_display* display = wl_display_connect(socketPath.c_str());
    if (display == nullptr) {
        return names;
    }
    // Static because libwayland keeps the pointer to the listener and does not copy it. The
    // lambdas capture nothing, so the vector reaches them through the data pointer.
    static const wl_registry_listener listener = {
        [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
            static_cast<std::vector<std::string>*>(data)->push_back(interface);
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &names);
    // The globals arrive as events; the round trip runs the callbacks for them before it returns,
    // and without it names would stay empty.
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return names;
}

std::string WaylandSocketIn(const std::string& dir) {
    // With the error code a directory that cannot be read gives an empty loop, and so an empty
    // name, instead of an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename();
        // The dot rules out the lock file beside the socket: wayland-1 is taken, wayland-1.lock is
        // not. The nested weston's wayland-weston would match too, so the search has to come
        // before that one starts.
        if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos) {
            return name;
        }
    }
    return {};
}

// The name of the user the tests run as.
std::string TestUserName() {
    const passwd* user = getpwuid(getuid());
    return user != nullptr ? user->pw_name : "root";
}

// Starts a compositor as the user, in a process group of its own (with what it starts: Xwayland,
// weston's clients) so that all of it is stopped at once, writing to the log, with the
// environment given and no display of the test's.
pid_t Spawn(std::vector<std::string> argv, const RunAs& user, const std::string& log,
            const std::vector<std::pair<std::string, std::string>>& environment) {
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    // The child's pid becomes the number of its group, which is what lets StopGroup signal -pid.
    setpgid(0, 0);
    // Opened before the change of user, so the log needs no rights for that user. Appending lets
    // sway and the nested weston share one log without overwriting each other.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups or its group id.
    if (getuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)) {
        // _exit and not exit, so that the forked copy does not flush the test's stdio buffers or
        // run its exit handlers.
        _exit(126);
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL); // after the change of user, which clears it
    // Cleared before the loop below, which sets WAYLAND_DISPLAY again for the nested weston.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SWAYSOCK");
    for (const auto& [name, value] : environment) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    // The pointers lead into the strings of argv, which stay unchanged until execvp; the list must
    // end in a null pointer.
    std::vector<char*> args;
    for (std::string& arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails, as when the program is not installed. The parent sees a
    // child that ended.
    _exit(127);
}

// Stops a process group that Spawn started: politely, then for good.
void StopGroup(pid_t pid) {
    kill(-pid, SIGTERM);
    // WNOHANG lets the wait be polled, and the successful call also reaps the leader, so it must
    // not be waited for again.
    const bool ended = xharness::WaitUntil(
        [&] {
            int status = 0;
            return waitpid(pid, &status, WNOHANG) == pid;
        },
        5s);
    if (!ended) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // When nothing is left in the group the call merely fails, and its result is not used.
    kill(-pid, SIGKILL); // what it started and left behind
}

// Opens and closes a connection of its own each time; a socket that does not answer yet counts as
// not offering the global.
bool Offers(const std::string& socketPath, const char* global) {
    const auto globals = Globals(socketPath);
    return std::find(globals.begin(), globals.end(), global) != globals.end();
}

} // namespace

Compositor::Compositor(const CompositorOptions& options) {
    const RunAs user = CompositorUser();
    // An array and not a pointer to a literal, as mkdtemp writes the final name over the X
    // characters.
    char dir[] = "/tmp/quorvel-wayland-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        throw std::runtime_error("no runtime directory could be made");
    }
    runtimeDir_ = dir;
    // True for the nested kind as well, whose outer compositor is sway.
    const bool sway = options.kind != CompositorOptions::Kind::Weston;
    const std::string config = runtimeDir_ + "/config";
    {
        // The scope closes the file, and so writes it out, before the compositor is started to
        // read it.
        std::ofstream file(config);
        if (sway) {
            file << "output HEADLESS-1 resolution " << options.width << "x" << options.height
                 << " scale " << options.scale << "\n";
            file << "xwayland " << (options.xwayland ? "enable" : "disable") << "\n";
            if (options.floating) {
                file << "for_window [app_id=\"quorvel\"] floating enable\n";
            }
            // Xwayland's display, for the tests' X clients, which it lets in.
            file << "exec sh -c 'xhost +si:localuser:" << TestUserName()
                 << " >/dev/null; printf %s \"$DISPLAY\" > \"$XDG_RUNTIME_DIR/x-display.new\" && "
                    "mv \"$XDG_RUNTIME_DIR/x-display.new\" \"$XDG_RUNTIME_DIR/x-display\"'\n";
        } else {
            file << "[core]\nidle-time=0\n[shell]\nlocking=false\n";
        }
    }
    // mkdtemp opens the directory to its owner alone, so a compositor running as another user
    // needs to own it. When the tests are not root, this names the present owner.
    if (chown(dir, user.uid, user.gid) != 0 || chown(config.c_str(), user.uid, user.gid) != 0) {
        throw std::runtime_error("the runtime directory could not be given to the compositor");
    }

    std::vector<std::string> argv;
    if (sway) {
        argv = {"sway", "-c", config};
    } else {
        argv = {"weston",
                "--backend=headless-backend.so",
                "--use-pixman",
                "--socket=wayland-1",
                "--width=" + std::to_string(options.width),
                "--height=" + std::to_string(options.height),
                "--config=" + config};
    }
    const std::string log = runtimeDir_ + "/log";
    // The WLR_ variables are read by wlroots, on which sway is built: no real screen, rendering in
    // software, and a start without input devices.
    pid_ = Spawn(argv, user, log,
                 {{"XDG_RUNTIME_DIR", runtimeDir_},
                  {"HOME", runtimeDir_},
                  {"WLR_BACKENDS", "headless"},
                  {"WLR_RENDERER", "pixman"},
                  {"WLR_LIBINPUT_NO_DEVICES", "1"}});
    // Ready once it offers outputs to clients.
    std::string socket;
    const bool ready = xharness::WaitUntil(
        [&] {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // waitpid has reaped it, so the pid may be given to another process; -1 keeps Stop
                // from signalling it.
                pid_ = -1;
                return true; // it ended: reported below
            }
            socket = WaylandSocketIn(runtimeDir_);
            if (socket.empty()) {
                return false;
            }
            // The socket's file can exist before the compositor is ready to serve clients, so its
            // name alone is not enough.
            return Offers(runtimeDir_ + "/" + socket, "wl_output");
        },
        20s);
    if (!ready || pid_ < 0) {
        // The log is read before Stop, which deletes it with the directory.
        const std::string text = "the compositor did not start:\n" + Log();
        Stop();
        throw std::runtime_error(text);
    }
    environment_ = {{"XDG_RUNTIME_DIR", runtimeDir_}, {"WAYLAND_DISPLAY", socket}};
    if (sway) {
        // sway's name for its control socket, with the compositor's user and not the test's: user
        // 65534 and pid 4211 give sway-ipc.65534.4211.sock.
        environment_.emplace_back("SWAYSOCK", runtimeDir_ + "/sway-ipc." +
                                                  std::to_string(user.uid) + "." +
                                                  std::to_string(pid_) + ".sock");
    }
    // A keyboard on the seat from the start, as a user has: SDL 2.26 may crash when the seat's
    // first keyboard arrives while its window has the focus (its modifiers before its keymap).
    // A virtual keyboard that does nothing for an hour, stopped with the compositor.
    if (sway) {
        // Unlike a child of Spawn, this one keeps the test's user and process group, so Stop kills
        // it by its own pid and not as a group.
        keyboardPid_ = fork();
        if (keyboardPid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            for (const auto& [name, value] : environment_) {
                setenv(name.c_str(), value.c_str(), 1);
            }
            execlp("wtype", "wtype", "-s", "3600000", static_cast<char*>(nullptr));
            _exit(127);
        }
        // grep -c prints "0" and a newline while no keyboard is listed. The outcome is not
        // checked: after ten seconds the constructor goes on either way.
        xharness::WaitUntil(
            [&] { return Run("swaymsg -r -t get_inputs | grep -c '\"keyboard\"'") != "0\n"; }, 10s);
    }
    // Copied before the nested weston starts, as StartNestedWeston changes the display in this
    // copy only.
    programEnvironment_ = environment_;
    if (options.kind == CompositorOptions::Kind::NestedWeston) {
        StartNestedWeston(options, user);
    }
    if (sway && options.xwayland) {
        xharness::WaitUntil(
            [&] {
                // The exec line in sway's configuration writes a temporary file and renames it, so
                // a text that is not empty is complete. If none comes in time, xDisplay_ stays
                // empty and nothing is thrown.
                xDisplay_ = ReadFile(runtimeDir_ + "/x-display");
                return !xDisplay_.empty();
            },
            10s);
    }
}

Compositor::~Compositor() {
    Stop();
}

void Compositor::StartNestedWeston(const CompositorOptions& options, const RunAs& user) {
    const std::string socket = "wayland-weston";
    std::string swaySocket;
    for (const auto& [name, value] : environment_) {
        if (name == "WAYLAND_DISPLAY") {
            swaySocket = value;
        }
    }
    // Here weston is a client of sway and its output is a window there, 100 pixels smaller each
    // way: 640x480 gives 540x380.
    westonPid_ = Spawn(
        {"weston", "--backend=wayland-backend.so", "--use-pixman", "--socket=" + socket,
         "--width=" + std::to_string(options.width - 100),
         "--height=" + std::to_string(options.height - 100)},
        user, runtimeDir_ + "/log",
        {{"XDG_RUNTIME_DIR", runtimeDir_}, {"HOME", runtimeDir_}, {"WAYLAND_DISPLAY", swaySocket}});
    // Its seat is the one sway gives its window: there once sway's keyboard has reached it.
    const bool ready = xharness::WaitUntil(
        [&] {
            return Offers(runtimeDir_ + "/" + socket, "wl_seat") &&
                   Offers(runtimeDir_ + "/" + socket, "wl_output");
        },
        20s);
    if (!ready) {
        const std::string text = "the nested weston did not start:\n" + Log();
        Stop();
        throw std::runtime_error(text);
    }
    // Programs under test now connect to weston; the runtime directory and SWAYSOCK stay as they
    // were.
    for (auto& [name, value] : programEnvironment_) {
        if (name == "WAYLAND_DISPLAY") {
            value = socket;
        }
    }
}

// The nested weston and the keyboard are clients of the main compositor and go before it; the
// directory with the sockets and the log goes last. Each pid is set to -1, so a second call finds
// no process to stop.
void Compositor::Stop() {
    if (westonPid_ > 0) {
        StopGroup(westonPid_);
        westonPid_ = -1;
    }
    if (keyboardPid_ > 0) {
        kill(keyboardPid_, SIGKILL);
        waitpid(keyboardPid_, nullptr, 0);
        keyboardPid_ = -1;
    }
    if (pid_ > 0) {
        StopGroup(pid_);
        pid_ = -1;
    }
    // The error code keeps remove_all from throwing, which matters because the destructor comes
    // through here.
    std::error_code error;
    std::filesystem::remove_all(runtimeDir_, error);
}

std::string Compositor::Run(const std::string& command, int* status) const {
    std::string line;
    for (const auto& [name, value] : environment_) {
        // The shell applies such assignments to the first command of a pipeline only, so the one
        // that needs the compositor, swaymsg or grim, has to stand first.
        line += name + "=" + Quoted(value) + " ";
    }
    line += command;
    std::FILE* pipe = popen(line.c_str(), "r");
    std::string output;
    if (pipe == nullptr) {
        if (status != nullptr) {
            *status = -1;
        }
        return output;
    }
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    // This is the shell's status, which for a pipeline is that of its last command.
    const int result = pclose(pipe);
    if (status != nullptr) {
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    }
    return output;
}

std::string Compositor::Log() const {
    return ReadFile(runtimeDir_ + "/log");
}

// appId is placed in the shell and jq text as it is, so it should be a plain identifier such as
// quorvel. Without a match the result is empty.
std::string WindowNode(const Compositor& compositor, const std::string& appId) {
    return compositor.Run(
        "swaymsg -r -t get_tree | jq -c 'first(.. | objects | select(.app_id == \"" + appId +
        "\"))' 2>/dev/null");
}

// sway gives window_rect relative to rect, so the two are added: a rect at 100,50 with a
// window_rect at 2,20 puts the content at 102,70.
std::optional<Rect> WindowRect(const Compositor& compositor, const std::string& appId) {
    const std::string text = compositor.Run(
        "swaymsg -r -t get_tree | jq -r 'first(.. | objects | select(.app_id == \"" + appId +
        "\") | select(.visible) | \"\\(.rect.x + .window_rect.x) \\(.rect.y + .window_rect.y) "
        "\\(.window_rect.width) \\(.window_rect.height)\")' 2>/dev/null");
    Rect rect;
    // Without a visible match jq prints nothing and sscanf reads no number, which ends here as no
    // rectangle.
    if (std::sscanf(text.c_str(), "%d %d %d %d", &rect.x, &rect.y, &rect.width, &rect.height) !=
            4 ||
        rect.width <= 0 || rect.height <= 0) {
        return std::nullopt;
    }
    return rect;
}

std::optional<Rect> WaitForWindow(const Compositor& compositor, const std::string& appId,
                                  std::chrono::milliseconds timeout) {
    std::optional<Rect> rect;
    xharness::WaitUntil(
        [&] {
            rect = WindowRect(compositor, appId);
            return rect.has_value();
        },
        timeout);
    return rect;
}

xharness::Image Screenshot(const Compositor& compositor, const Rect& rect) {
    // grim wants the region as one argument, "x,y WxH"; the space in it is why it is quoted.
    const std::string ppm =
        compositor.Run("grim -t ppm -g " +
                       Quoted(std::to_string(rect.x) + "," + std::to_string(rect.y) + " " +
                              std::to_string(rect.width) + "x" + std::to_string(rect.height)) +
                       " - 2>/dev/null");
    // P6, width, height, 255, one whitespace, then the pixels as R, G, B bytes.
    xharness::Image image;
    int width = 0;
    int height = 0;
    int maximum = 0;
    int offset = 0;
    // %n stores the position reached but is not counted in the result, so 3 is a full match. For
    // "P6 640 480 255" the offset is 14 and the pixels start at 15.
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maximum, &offset) != 3 ||
        maximum != 255 || width <= 0 || height <= 0) {
        return image;
    }
    const std::size_t start = static_cast<std::size_t>(offset) + 1;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Output that was cut short gives the empty image, not a partly filled one.
    if (ppm.size() < start + count * 3) {
        return image;
    }
    image.width = width;
    image.height = height;
    image.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Read as unsigned so that bytes above 127 do not turn negative: 255, 128, 0 becomes
        // 0xFF8000.
        const auto* p = reinterpret_cast<const unsigned char*>(ppm.data() + start + i * 3);
        image.pixels[i] = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
    return image;
}

long CpuMilliseconds(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The fields after the command's name, which is in parentheses and may hold spaces.
    const std::size_t end = stat.rfind(')');
    // Covers a process that is gone as well, since its file then reads as empty.
    if (end == std::string::npos) {
        return -1;
    }
    // Skips the parenthesis and the space after it, so the first field read is number 3, which is
    // where the loop starts counting.
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) { // utime, stime
            ticks += std::stol(field);
        }
    }
    // From clock ticks to milliseconds: at 100 ticks a second, 250 ticks are 2500 ms, and the
    // steps are 10 ms.
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

// Counts newlines, so a last line still being written is left out: "a\nb" gives 1, and a missing
// file 0.
int LineCount(const std::string& path) {
    const std::string text = ReadFile(path);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace wltest

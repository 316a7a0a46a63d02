// A small harness for end-to-end checks of a windowed program on a private X display: starts
// Xvfb and the program under test, finds, inspects, drives and captures its window, and compares
// the captured image with the expected coloured triangle. It assumes nothing about the program
// beyond the X11 window it maps, so it serves native and emulated builds alike.
#pragma once

// Include <gtest/gtest.h> before this header: Xlib defines macros (None, Bool, Status).
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

namespace xharness {

// A captured image; pixels are 0x00RRGGBB, row-major, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// One screen of a virtual display: its size and bits per pixel (8, 15, 16, 24 or 30).
struct ScreenSize {
    int width = 1280;
    int height = 1024;
    int depth = 24;
};

// How a virtual display is made.
struct DisplayOptions {
    std::vector<ScreenSize> screens = {ScreenSize{}}; // screen 0 first
    // Further server options (for one, "-extension", "MIT-SHM" leaves that extension out).
    std::vector<std::string> serverOptions = {};
    // A command the server is started through, its own arguments following (for one, "unshare",
    // "--ipc" gives the server an IPC namespace of its own).
    std::vector<std::string> launcher = {};
    // Non-zero: an Xorg server on its dummy driver, whose one screen (of the first size) shows a
    // display mode of this refresh rate in hertz, as a monitor would; Xvfb has no rates.
    int refreshRate = 0;
    // Also listen on TCP, so that clients can reach it as localhost:N.
    bool tcp = false;
    // Run the window manager of the test run (XHARNESS_WINDOW_MANAGER) on it, if there is one.
    bool windowManager = true;
    // A window manager to run on it whatever the test run's is (openbox, for one); empty: as
    // windowManager says.
    std::string windowManagerCommand = {};
    // Let the server reset when its last client leaves, as Xvfb does by default (the harness
    // starts it with -noreset otherwise).
    bool reset = false;
    // Open the harness's own connection (Connection()). Without it the server has no client
    // until the test's own, and no window manager or compositing manager can be asked for.
    bool connect = true;
    // Run a compositing manager (xcompmgr) on it.
    bool compositor = false;
};

// The window manager every virtual display gets unless its options say otherwise: the command
// XHARNESS_WINDOW_MANAGER names (openbox, for one), or none when that is unset or empty.
const char* WindowManager();

// A private X server: Xvfb, or Xorg on its dummy driver when a refresh rate is asked for. The
// display number is chosen by the server itself (-displayfd), so several can run side by side
// on one machine. With a window manager or a compositing manager asked for, it is running and
// managing the display when the constructor returns. Everything is stopped in the destructor,
// and killed by the kernel if the process that started it dies first.
class VirtualDisplay {
public:
    // One screen of this size and depth; options as DisplayOptions::serverOptions.
    explicit VirtualDisplay(int width = 1280, int height = 1024, int depth = 24,
                            const std::vector<std::string>& options = {});
    explicit VirtualDisplay(const DisplayOptions& options);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& Name() const { return name_; } // ":N", for DISPLAY
    Display* Connection() { return connection_; }     // the harness's own connection, or null
    pid_t ServerPid() const { return pid_; }
    // True when a window manager runs on the display.
    bool Managed() const { return managerPid_ > 0; }

private:
    void StartServer(const DisplayOptions& options);
    pid_t StartHelper(const std::vector<std::string>& argv);

    pid_t pid_ = -1;
    pid_t managerPid_ = -1;
    pid_t compositorPid_ = -1;
    std::string name_;
    std::string configPath_; // Xorg's configuration file, removed at the end
    Display* connection_ = nullptr;
};

// A second name for a display, through a relay that passes the bytes of each connection and
// nothing else: file descriptors sent over it are dropped, as by a proxy or a sandbox between a
// program and its X server; or, when asked to, passed on until DropDescriptors is called. Stops
// relaying in the destructor.
class DisplayRelay {
public:
    explicit DisplayRelay(const std::string& displayName, bool passDescriptors = false);
    ~DisplayRelay();
    DisplayRelay(const DisplayRelay&) = delete;
    DisplayRelay& operator=(const DisplayRelay&) = delete;

    const std::string& Name() const { return name_; } // ":M", for DISPLAY
    // From now on descriptors are dropped, as if the program had been moved behind a relay of
    // bytes (the server then refuses memory handed to it by descriptor).
    void DropDescriptors() { passDescriptors_ = false; }

private:
    void Relay();

    std::atomic<bool> passDescriptors_;

    std::string name_;
    std::string path_;
    std::string serverPath_;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
};

// A child process with its standard error captured (standard output is inherited). The
// environment is the harness's own with the given variables added or overridden, and those
// named in unset removed. A child still running at destruction is killed and reaped; it is also
// killed by the kernel if the harness dies first.
class ChildProcess {
public:
    ChildProcess(std::vector<std::string> argv,
                 std::vector<std::pair<std::string, std::string>> env,
                 std::vector<std::string> unset = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit code once the child has exited (128 + signal number when a signal ended it), or
    // nothing when it is still running after timeout.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    // True while the child has not exited.
    bool Running();
    pid_t Pid() const { return pid_; }
    // Everything the child has written to standard error so far; after exit, all of it (waiting
    // briefly for the pipe to drain).
    std::string CapturedStderr();

private:
    void ReadStderr(int fd);

    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable drained_;
    std::string stderr_;
    bool eof_ = false;
    int stopPipe_[2] = {-1, -1};
};

// Polls the display until a viewable window with the given title exists; bounded by timeout.
std::optional<Window> WaitForMappedWindow(Display* display, const std::string& title,
                                          std::chrono::milliseconds timeout);
// True when a viewable window with the given title exists right now.
bool AnyMappedWindowTitled(Display* display, const std::string& title);
// Joins texts by appending (GCC 12 misreports chains of + on strings at -O3).
template <typename... Parts>
std::string Concat(const Parts&... parts) {
    std::string text;
    (text.append(parts), ...);
    return text;
}

// Polls until condition() holds or timeout passes; returns the last result of condition().
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The window's current contents (its inside, without any frame).
Image CaptureWindow(Display* display, Window window);
// The window's inside size.
std::pair<int, int> WindowSize(Display* display, Window window);
bool SavePng(const Image& image, const std::string& path);

// Puts the pointer over the window and makes sure it has the keyboard focus, so that
// synthesised keys reach it: without a window manager by giving it the focus; with one by
// asking the manager to activate it, as a click on it would, and waiting for the focus. False
// when it does not get the focus.
bool FocusWindow(Display* display, Window window);
// True when the window has the keyboard focus.
bool HasFocus(Display* display, Window window);
// Presses and releases the key through XTest, and flushes.
void PressKey(Display* display, KeySym key);
// Moves the pointer to (x, y) inside the window and clicks the first button there, through
// XTest, and flushes.
void Click(Display* display, Window window, int x, int y);
// Closes the window as its close button does: with a window manager, by asking it to close the
// window (_NET_CLOSE_WINDOW); without one, by sending the window the close request the manager
// would send (WM_PROTOCOLS / WM_DELETE_WINDOW).
void RequestClose(Display* display, Window window);
// The window's title (_NET_WM_NAME, else WM_NAME) and the class part of its WM_CLASS.
std::string WindowTitle(Display* display, Window window);
std::string WindowClass(Display* display, Window window);
// The instance part of its WM_CLASS.
std::string WindowInstanceName(Display* display, Window window);
// The process identifier the window carries (_NET_WM_PID), or 0.
long WindowPid(Display* display, Window window);
// The items of a window's 32-bit property (as Xlib hands them over: one long each) of the given
// type (AnyPropertyType for any), up to maxItems; empty when the window has none. The name is
// only looked up, never made: a window can carry a property only once a client has named it.
std::vector<long> LongsProperty(Display* display, Window window, const char* name, Atom type,
                                long maxItems);
// The position of the window on the screen, with the window manager's frame where it has one
// (the place a program asks for), and the window's own inside position on the screen.
std::pair<int, int> OuterPosition(Display* display, Window window);
// The size limits the window gives the window manager (WM_NORMAL_HINTS); 0 where it sets none.
struct SizeLimits {
    int minWidth = 0;
    int minHeight = 0;
    int maxWidth = 0;
    int maxHeight = 0;
};
SizeLimits WindowSizeLimits(Display* display, Window window);
// Resizes the window's inside, as a window manager would on the user's request.
void ResizeWindow(Display* display, Window window, int width, int height);
// Minimises the window and restores it again, as the user does through the window manager;
// without a window manager, by marking it hidden (_NET_WM_STATE_HIDDEN) and clearing that again,
// as some managers do when they minimise a window without unmapping it.
void Minimise(Display* display, Window window);
void Restore(Display* display, Window window);
// Asks the window manager to maximise the window, or to give it its size back, as its
// maximise button does; nothing happens without a window manager.
void Maximise(Display* display, Window window, bool maximised);

// Compares the image with the expected scene: a triangle with a red apex, a green left and a
// blue right corner, colours blended inside, on black, stretched to the image's size. Returns
// the differences found, empty when the image matches. edgeTolerance is how far (in pixels)
// from an edge the coverage may differ from Direct3D's rasterisation rules at the image's size;
// 0 demands the exact coverage (which only an unstretched image can give).
std::vector<std::string> CheckTriangle(const Image& image, double edgeTolerance = 1.0);
// The image CheckTriangle expects at this size with no tolerance: the covered pixels in their
// blended colours, black elsewhere. Saved beside a failing screenshot for comparison.
Image ExpectedTriangle(int width, int height);
// The number of pixels Direct3D covers when drawing the scene at this size (top-left rule,
// pixel centres at integer coordinates).
int ExpectedCoverage(int width, int height);
// The image stretched to width x height with bilinear filtering, as a graphics driver's linear
// filter samples it: each pixel's centre mapped into the image, edges clamped.
Image Stretched(const Image& image, int width, int height);
// Compares two images of the same size pixel by pixel: empty when no channel of any pixel
// differs by more than tolerance levels; else how many pixels do, the largest difference and the
// first pixel that differs.
std::vector<std::string> CompareImages(const Image& image, const Image& expected, int tolerance);

} // namespace xharness

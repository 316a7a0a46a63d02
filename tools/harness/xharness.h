// A small harness for end-to-end checks of a windowed program on a private X display: starts
// Xvfb and the program under test, finds, inspects, drives and captures its window, and compares
// the captured image with the expected coloured triangle. It assumes nothing about the program
// beyond the X11 window it maps, so it serves native and emulated builds alike.
#pragma once

// Include <gtest/gtest.h> before this header: Xlib defines macros (None, Bool, Status).
#include <X11/Xlib.h>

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

// A private Xvfb server. The display number is chosen by the server itself (-displayfd), so
// several can run side by side on one machine. The server is stopped in the destructor, and
// killed by the kernel if the process that started it dies first.
class VirtualDisplay {
public:
    // depth: the screen's bits per pixel (8, 15, 16, 24 or 30); options: further server
    // options (for one, "-extension", "MIT-SHM" leaves that extension out).
    explicit VirtualDisplay(int width = 1280, int height = 1024, int depth = 24,
                            const std::vector<std::string>& options = {});
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& Name() const { return name_; } // ":N", for DISPLAY
    Display* Connection() { return connection_; }     // the harness's own connection

private:
    pid_t pid_ = -1;
    std::string name_;
    Display* connection_ = nullptr;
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

// Gives the window the keyboard focus and puts the pointer over it, so that synthesised keys
// reach it even without a window manager.
void FocusWindow(Display* display, Window window);
// Presses and releases the key through XTest, and flushes.
void PressKey(Display* display, KeySym key);
// Sends the window manager's close request (WM_PROTOCOLS / WM_DELETE_WINDOW).
void RequestClose(Display* display, Window window);
// The window's title (_NET_WM_NAME, else WM_NAME) and the class part of its WM_CLASS.
std::string WindowTitle(Display* display, Window window);
std::string WindowClass(Display* display, Window window);
// Resizes the window's inside, as a window manager would on the user's request.
void ResizeWindow(Display* display, Window window, int width, int height);
// Marks the window hidden (_NET_WM_STATE_HIDDEN), or clears its state again, as a window
// manager does when it minimises a window without unmapping it.
void SetHiddenState(Display* display, Window window, bool hidden);

// Compares the image with the expected scene: a triangle with a red apex, a green left and a
// blue right corner, colours blended inside, on black, stretched to the image's size. Returns
// the differences found, empty when the image matches. edgeTolerance is how far (in pixels)
// from an edge the coverage may differ from Direct3D's rasterisation rules at the image's size;
// 0 demands the exact coverage (which only an unstretched image can give).
std::vector<std::string> CheckTriangle(const Image& image, double edgeTolerance = 1.0);
// The image checkTriangle expects at this size with no tolerance: the covered pixels in their
// blended colours, black elsewhere. Saved beside a failing screenshot for comparison.
Image ExpectedTriangle(int width, int height);
// The number of pixels Direct3D covers when drawing the scene at this size (top-left rule,
// pixel centres at integer coordinates).
int ExpectedCoverage(int width, int height);

} // namespace xharness

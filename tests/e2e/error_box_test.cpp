// End-to-end checks of the error box as a user meets it, on a bare display and under each
// window manager the test run names (scripts/test.sh runs them under openbox, fluxbox and
// evilwm): what it shows and tells the window manager, that it has the keys, that it survives a
// window manager's restart, that it is on the screen DISPLAY names, and that its text follows
// the desktop's resolution.
// GoogleTest first: Xlib defines macros (None, Bool, Status) that clash with its names.
#include <gtest/gtest.h>

#include "xharness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstring>

using namespace std::chrono_literals;

namespace {

const std::string ProgramPath = QUORVEL_EXE;

// The program on the display with no OpenGL driver to load: it shows the box and waits.
std::vector<std::pair<std::string, std::string>> WithoutOpenGL(const std::string& display) {
    return {{"DISPLAY", display}, {"LIBGL_DRIVERS_PATH", "/nonexistent"}};
}

// The pixels of the box's upper half, where its text is, that are darker than mid-grey: none
// on a box that is blank there.
int DarkPixelsOfTheText(const xharness::Image& image) {
    int dark = 0;
    for (int y = 0; y < image.height / 2; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.At(x, y);
            dark += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0x80 ? 1 : 0;
        }
    }
    return dark;
}

// The window's own WM_NAME (not _NET_WM_NAME, which the harness's title prefers).
std::string WmName(Display* x, Window window) {
    char* name = nullptr;
    std::string text;
    if (XFetchName(x, window, &name) && name != nullptr) {
        text = name;
        XFree(name);
    }
    return text;
}

bool HasDeleteProtocol(Display* x, Window window) {
    Atom* protocols = nullptr;
    int count = 0;
    bool found = false;
    if (XGetWMProtocols(x, window, &protocols, &count)) {
        const Atom wanted = XInternAtom(x, "WM_DELETE_WINDOW", False);
        for (int i = 0; i < count; ++i) {
            found = found || protocols[i] == wanted;
        }
        XFree(protocols);
    }
    return found;
}

// Covers the whole screen with a window of another program for a moment, so that the box is
// exposed again once it goes.
void CoverAndUncover(Display* x) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(x, DefaultScreen(x));
    const Window cover = XCreateWindow(
        x, DefaultRootWindow(x), 0, 0, static_cast<unsigned>(DisplayWidth(x, DefaultScreen(x))),
        static_cast<unsigned>(DisplayHeight(x, DefaultScreen(x))), 0, CopyFromParent, InputOutput,
        CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(x, cover);
    XSync(x, False);
    std::this_thread::sleep_for(300ms);
    XDestroyWindow(x, cover);
    XSync(x, False);
}

// Everything the box shows and tells, in the order a user meets it: it comes up with the
// keyboard focus, titled (WM_NAME) and typed as a dialog, with the close request among its
// protocols; its text is drawn, and drawn again when it has been covered; keypad Enter
// dismisses it.
TEST(ErrorBoxSeen, HasTheFocusItsTextAndWhatTheManagerReads) {
    xharness::VirtualDisplay display;
    Display* x = display.Connection();
    xharness::ChildProcess program({ProgramPath}, WithoutOpenGL(display.Name()));
    const auto box = xharness::WaitForMappedWindow(x, "Error", 30s);
    ASSERT_TRUE(box.has_value()) << program.CapturedStderr();

    EXPECT_TRUE(xharness::WaitUntil([&] { return xharness::HasFocus(x, *box); }, 5s))
        << "the box did not take the keyboard focus";
    EXPECT_EQ(WmName(x, *box), "Error");
    EXPECT_TRUE(HasDeleteProtocol(x, *box)) << "no WM_DELETE_WINDOW among WM_PROTOCOLS";
    const auto type = xharness::LongsProperty(x, *box, "_NET_WM_WINDOW_TYPE", XA_ATOM, 4);
    ASSERT_EQ(type.size(), 1u);
    EXPECT_EQ(static_cast<Atom>(type[0]), XInternAtom(x, "_NET_WM_WINDOW_TYPE_DIALOG", False));

    EXPECT_TRUE(xharness::WaitUntil(
        [&] { return DarkPixelsOfTheText(xharness::CaptureWindow(x, *box)) > 50; }, 5s))
        << "no text drawn";
    CoverAndUncover(x);
    EXPECT_TRUE(xharness::WaitUntil(
        [&] { return DarkPixelsOfTheText(xharness::CaptureWindow(x, *box)) > 50; }, 5s))
        << "the text was not drawn again once the box was uncovered";

    ASSERT_TRUE(xharness::FocusWindow(x, *box));
    xharness::PressKey(x, XK_KP_Enter);
    EXPECT_EQ(program.WaitExit(30s), 1) << program.CapturedStderr();
    EXPECT_FALSE(xharness::AnyMappedWindowTitled(x, "Error"));
}

// DISPLAY=:N.1 names screen 1: the box is there, not on screen 0.
TEST(ErrorBoxSeen, IsOnTheScreenDisplayNames) {
    xharness::DisplayOptions options;
    options.screens = {{800, 600, 24}, {1024, 768, 24}};
    xharness::VirtualDisplay display(options);
    const std::string second = xharness::Concat(display.Name(), ".1");
    Display* x = XOpenDisplay(second.c_str());
    ASSERT_NE(x, nullptr);
    xharness::ChildProcess program({ProgramPath}, WithoutOpenGL(second));
    const auto box = xharness::WaitForMappedWindow(x, "Error", 30s);
    EXPECT_TRUE(box.has_value()) << "no box on screen 1; " << program.CapturedStderr();
    EXPECT_FALSE(xharness::AnyMappedWindowTitled(display.Connection(), "Error"));
    if (box) {
        xharness::RequestClose(x, *box);
    }
    EXPECT_EQ(program.WaitExit(30s), 1) << program.CapturedStderr();
    XCloseDisplay(x);
}

// A window manager that restarts (openbox --restart) gives the box up and takes it again: the
// box stays, and goes only as the user dismisses it.
TEST(ErrorBoxUnderOpenbox, StaysUpWhileTheManagerRestarts) {
    xharness::DisplayOptions options;
    options.windowManagerCommand = "openbox";
    xharness::VirtualDisplay display(options);
    Display* x = display.Connection();
    xharness::ChildProcess program({ProgramPath}, WithoutOpenGL(display.Name()));
    ASSERT_TRUE(xharness::WaitForMappedWindow(x, "Error", 30s).has_value())
        << program.CapturedStderr();
    for (int restart = 0; restart < 2; ++restart) {
        xharness::ChildProcess openbox({"openbox", "--restart"}, {{"DISPLAY", display.Name()}});
        ASSERT_EQ(openbox.WaitExit(10s), 0);
        std::this_thread::sleep_for(1s); // for the manager to go and come back
        ASSERT_TRUE(program.Running()) << "restart " << restart << ": " << program.CapturedStderr();
    }
    const auto box = xharness::WaitForMappedWindow(x, "Error", 10s);
    ASSERT_TRUE(box.has_value()) << "the box went with the restart";
    ASSERT_TRUE(xharness::FocusWindow(x, *box));
    xharness::PressKey(x, XK_Return);
    EXPECT_EQ(program.WaitExit(30s), 1) << program.CapturedStderr();
}

// The box's size with the desktop's resources saying this (nothing when empty).
std::pair<int, int> BoxSizeWithResources(const std::string& resources) {
    xharness::VirtualDisplay display;
    Display* x = display.Connection();
    if (!resources.empty()) {
        XChangeProperty(x, DefaultRootWindow(x), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.data()),
                        static_cast<int>(resources.size()));
        XSync(x, False);
    }
    xharness::ChildProcess program({ProgramPath}, WithoutOpenGL(display.Name()));
    const auto box = xharness::WaitForMappedWindow(x, "Error", 30s);
    if (!box) {
        ADD_FAILURE() << "no box; " << program.CapturedStderr();
        return {0, 0};
    }
    const auto size = xharness::WindowSize(x, *box);
    xharness::RequestClose(x, *box);
    EXPECT_EQ(program.WaitExit(30s), 1);
    return size;
}

// Xft.dpi is the resolution the desktop draws text at: 96, the box's own, changes nothing; at
// 192 the text, and with it the box, is about twice the size.
TEST(ErrorBoxSeen, IsSizedForTheDesktopsResolution) {
    const auto designed = BoxSizeWithResources("");
    const auto at96 = BoxSizeWithResources("Xft.antialias:\t1\nXft.dpi:\t96\n");
    const auto at192 = BoxSizeWithResources("Xft.dpi:\t192\nXft.hinting:\t1\n");
    ASSERT_GT(designed.first, 0);
    EXPECT_EQ(at96, designed);
    EXPECT_GE(at192.first, designed.first * 17 / 10)
        << designed.first << "x" << designed.second << " and " << at192.first << "x"
        << at192.second;
    EXPECT_GE(at192.second, designed.second * 17 / 10)
        << designed.first << "x" << designed.second << " and " << at192.first << "x"
        << at192.second;
}

} // namespace

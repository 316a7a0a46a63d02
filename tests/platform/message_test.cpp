// The stand-in's message queue on a private virtual display: when a window is due for painting,
// that GetMessageA waits for the display when nothing is due, and how keys with modifiers
// arrive. The order in which it hands messages out is the contract suite's.
// GoogleTest first: Xlib defines macros (None, Bool, Status) that clash with its names.
#include <gtest/gtest.h>

#include "private_display.h"
#include "xharness.h"

#include <windows.h>

#include "window.h"

#include <SDL_syswm.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

testsupport::PrivateDisplay& Screen = testsupport::UsePrivateDisplay(640, 480);

std::vector<UINT> Received; // what the window procedure was given, in order

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Received.push_back(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

class MessageQueue : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = Procedure;
        windowClass.lpszClassName = "QUEUETEST";
        RegisterClassExA(&windowClass);
    }
    void SetUp() override {
        window_ = CreateWindowExA(0, "QUEUETEST", "Queue test", WS_OVERLAPPEDWINDOW, 100, 100, 64,
                                  64, NULL, NULL, NULL, NULL);
        ASSERT_NE(window_, nullptr);
        ShowWindow(window_, SW_SHOW);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(Record()->sdl, &info));
        native_ = info.info.x11.window;
        // Every event of the showing (mapping, exposure) received and taken in, then painted:
        // from here on nothing is due.
        XSync(info.info.x11.display, False);
        platform::TranslateDisplayEvents();
        Paint();
        Received.clear();
    }

    void TearDown() override {
        if (platform::LiveWindow(window_) != nullptr) {
            DefWindowProcA(window_, WM_CLOSE, 0, 0);
        }
        // Whatever is left for the destroyed window goes with it; drain the rest.
        platform::TranslateDisplayEvents();
    }

    platform::WindowRecord* Record() { return platform::LiveWindow(window_); }
    Display* Connection() { return Screen.Server().Connection(); }

    // The next message. Should GetMessageA still be waiting after wakeAfter, the display is
    // made to send the window a close request, which ends the wait with WM_CLOSE: a test that
    // expects the wait to last uses a short time, one that expects a message at once a long one.
    MSG Next(std::chrono::milliseconds wakeAfter) {
        std::mutex mutex;
        std::condition_variable returned;
        bool done = false;
        std::thread waker([&] {
            std::unique_lock lock(mutex);
            if (!returned.wait_for(lock, wakeAfter, [&] { return done; })) {
                Display* own = XOpenDisplay(Screen.Server().Name().c_str());
                xharness::RequestClose(own, native_);
                XCloseDisplay(own);
            }
        });
        MSG message{};
        GetMessageA(&message, NULL, 0, 0);
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        returned.notify_all();
        waker.join();
        return message;
    }

    void Paint() {
        PAINTSTRUCT paint;
        BeginPaint(window_, &paint);
        EndPaint(window_, &paint);
    }

    // Nothing due: GetMessageA waits until the display sends something.
    void ExpectWaitForTheDisplay(const char* after) {
        EXPECT_EQ(Next(300ms).message, static_cast<UINT>(WM_CLOSE))
            << "GetMessageA did not wait " << after;
    }

    HWND window_ = NULL;
    Window native_ = 0;
};

TEST_F(MessageQueue, InvalidateRectMakesAWindowDueAndPaintingValidatesIt) {
    struct Case {
        const char* name;
        void (*validate)(HWND);
        HWND (*invalidate)(HWND); // returns the handle given to InvalidateRect
    };
    const Case cases[] = {
        {"BeginPaint and EndPaint",
         [](HWND w) {
             PAINTSTRUCT paint;
             BeginPaint(w, &paint);
             EndPaint(w, &paint);
         },
         [](HWND w) { return w; }},
        {"the default procedure", [](HWND w) { DefWindowProcA(w, WM_PAINT, 0, 0); },
         [](HWND) { return static_cast<HWND>(NULL); }}, // NULL: every window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.validate(window_);
        ExpectWaitForTheDisplay("once the window was painted");
        EXPECT_EQ(InvalidateRect(c.invalidate(window_), NULL, FALSE), TRUE);
        EXPECT_EQ(Next(10s).message, static_cast<UINT>(WM_PAINT));
        EXPECT_EQ(Next(10s).message, static_cast<UINT>(WM_PAINT)) << "painted without validating";
    }
}

// Ways a window stops being seen, as the display reports them, and their undoing.
struct Hiding {
    const char* name;
    void (*hide)(Display*, Window, HWND);
    void (*show)(Display*, Window, HWND);
};

Window Cover = 0; // a window over the whole screen

const Hiding Hidings[] = {
    {"hidden by the program", [](Display*, Window, HWND w) { ShowWindow(w, SW_HIDE); },
     [](Display*, Window, HWND w) { ShowWindow(w, SW_SHOW); }},
    {"unmapped by the window manager", [](Display* x, Window w, HWND) { XUnmapWindow(x, w); },
     [](Display* x, Window w, HWND) { XMapWindow(x, w); }},
    {"minimised (the window manager's hidden state)",
     [](Display* x, Window w, HWND) { xharness::Minimise(x, w); },
     [](Display* x, Window w, HWND) { xharness::Restore(x, w); }},
    {"moved off the screen", [](Display* x, Window w, HWND) { XMoveWindow(x, w, -3000, -3000); },
     [](Display* x, Window w, HWND) { XMoveWindow(x, w, 100, 100); }},
    {"covered by another window",
     [](Display* x, Window, HWND) {
         XSetWindowAttributes attributes{};
         attributes.override_redirect = True;
         Cover = XCreateWindow(x, DefaultRootWindow(x), 0, 0, 640, 480, 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
         XMapRaised(x, Cover);
     },
     [](Display* x, Window, HWND) { XDestroyWindow(x, Cover); }},
};

TEST_F(MessageQueue, NoPaintWhileTheWindowCannotBeSeenAndAPaintOnceItCan) {
    for (const Hiding& hiding : Hidings) {
        SCOPED_TRACE(hiding.name);
        Paint();
        hiding.hide(Connection(), native_, window_);
        XSync(Connection(), False);
        InvalidateRect(window_, NULL, FALSE); // as the program does before every wait
        // Once the stand-in has heard of it, no paint is due.
        EXPECT_TRUE(xharness::WaitUntil(
            [&] {
                platform::TranslateDisplayEvents();
                return !platform::PaintDue(*Record());
            },
            5s));
        ExpectWaitForTheDisplay("while the window could not be seen");
        hiding.show(Connection(), native_, window_);
        XSync(Connection(), False);
        EXPECT_EQ(Next(10s).message, static_cast<UINT>(WM_PAINT));
    }
}

void PressWithModifiers(Display* x, std::initializer_list<KeySym> modifiers, KeySym key) {
    for (KeySym modifier : modifiers) {
        XTestFakeKeyEvent(x, XKeysymToKeycode(x, modifier), True, CurrentTime);
    }
    xharness::PressKey(x, key);
    for (KeySym modifier : modifiers) {
        XTestFakeKeyEvent(x, XKeysymToKeycode(x, modifier), False, CurrentTime);
    }
    XSync(x, False);
}

TEST_F(MessageQueue, KeysPressedWithAltAloneAreSystemKeys) {
    struct Case {
        std::initializer_list<KeySym> modifiers;
        KeySym key;
        WPARAM virtualKey;
        bool system;
    };
    const Case cases[] = {
        {{}, XK_Escape, VK_ESCAPE, false},
        {{XK_Shift_L}, XK_Escape, VK_ESCAPE, false},
        {{XK_Control_L}, XK_Escape, VK_ESCAPE, false},
        {{XK_Super_L}, XK_Escape, VK_ESCAPE, false},
        {{XK_Alt_L}, XK_Escape, VK_ESCAPE, true},
        {{XK_Alt_L}, XK_a, 'A', true},
        {{XK_Control_L, XK_Alt_L}, XK_a, 'A', false}, // AltGr on the platform
        {{}, XK_F10, VK_F10, true},
    };
    xharness::FocusWindow(Connection(), native_);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << XKeysymToString(c.key) << " with " << c.modifiers.size() << " modifiers");
        PressWithModifiers(Connection(), c.modifiers, c.key);
        // The key's own messages; modifier keys and paints come between.
        std::vector<MSG> key;
        while (key.size() < 2) {
            const MSG message = Next(5s);
            if (message.message == WM_PAINT) {
                Paint();
            } else if (message.wParam == c.virtualKey || message.message == WM_CLOSE) {
                key.push_back(message);
            }
        }
        const UINT down = c.system ? WM_SYSKEYDOWN : WM_KEYDOWN;
        const UINT up = c.system ? WM_SYSKEYUP : WM_KEYUP;
        EXPECT_EQ(key[0].message, down);
        EXPECT_EQ(key[1].message, up);
        const bool alt =
            std::find(c.modifiers.begin(), c.modifiers.end(), XK_Alt_L) != c.modifiers.end();
        EXPECT_EQ(((key[0].lParam >> 16) & KF_ALTDOWN) != 0, alt);
    }
}

TEST_F(MessageQueue, DefaultProcedureClosesOnAltF4AndIgnoresOtherSystemKeys) {
    xharness::FocusWindow(Connection(), native_);
    struct Case {
        KeySym key;
        bool closes;
    };
    for (const Case& c : {Case{XK_Escape, false}, Case{XK_F4, true}}) {
        SCOPED_TRACE(XKeysymToString(c.key));
        PressWithModifiers(Connection(), {XK_Alt_L}, c.key);
        // Everything dispatched until the key has been released and the window destroyed or
        // the display woke the wait (Next's close request, which is not dispatched).
        std::vector<UINT> fetched;
        while (Record() != nullptr) {
            const MSG message = Next(c.closes ? 5s : 500ms);
            fetched.push_back(message.message);
            if (message.message == WM_CLOSE) {
                break;
            }
            DispatchMessageA(&message);
        }
        const auto seen = [&](UINT m) { return std::count(Received.begin(), Received.end(), m); };
        EXPECT_EQ(seen(WM_SYSKEYDOWN), 2); // Alt, then the key
        EXPECT_EQ(seen(WM_SYSCOMMAND), c.closes ? 1 : 0);
        EXPECT_EQ(seen(WM_CLOSE), c.closes ? 1 : 0);
        EXPECT_EQ(Record() == nullptr, c.closes);
        Received.clear();
    }
}

} // namespace

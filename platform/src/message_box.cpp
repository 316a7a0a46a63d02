// MessageBoxA: a modal box on the X display with the caption as its title, the text and an OK
// button; the text, and the platform's reason for the failure being reported, are also written
// to standard error.
//
// The box is a window of the program's own, on a connection of its own, so that it carries
// what every window of the program carries: the window manager's class (task bars and the
// desktop entry match it), the process's identifier, and the screen DISPLAY names. It goes with
// the program, however the program ends. Nothing the display does to it ends the program: a
// window manager that restarts, refuses a request or takes the window away leaves the box to
// wait for the user, or, with the window gone, ends the wait.
#include <windows.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <string>

#include "box_window.h"
#include "reason.h"
#include "standard_error.h"
#include "video.h"
#include "window.h"
#include "x_errors.h"

namespace {

// Returns once the user has dismissed the box: the OK button (pressed and released on it),
// Enter, Space or Escape, or the window manager's close request; or once another client has
// destroyed it.
void WaitForTheUser(Display* display, platform::BoxWindow& box) {
    box.Show();
    bool pressed = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.xany.window != box.Id()) {
            continue;
        }
        switch (event.type) {
        case MapNotify:
            box.WantFocus(); // mapped again, as by a window manager that restarts
            box.TakeFocusWhenViewable(CurrentTime);
            break;
        case VisibilityNotify:
            box.TakeFocusWhenViewable(CurrentTime);
            break;
        case Expose:
            box.TakeFocusWhenViewable(CurrentTime);
            if (event.xexpose.count == 0) {
                box.Draw();
            }
            break;
        case KeyPress: {
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            if (key == XK_Return || key == XK_KP_Enter || key == XK_space || key == XK_Escape) {
                return;
            }
            break;
        }
        case ButtonPress:
            pressed = event.xbutton.button == Button1 &&
                      box.Layout().OnButton(event.xbutton.x, event.xbutton.y);
            break;
        case ButtonRelease:
            if (pressed && event.xbutton.button == Button1 &&
                box.Layout().OnButton(event.xbutton.x, event.xbutton.y)) {
                return;
            }
            pressed = false;
            break;
        case ClientMessage:
            if (box.IsCloseRequest(event.xclient)) {
                return;
            }
            break;
        case DestroyNotify:
            return;
        default:
            break;
        }
    }
}

} // namespace

extern "C" int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    const char* caption = lpCaption != nullptr ? lpCaption : "Error";
    const char* text = lpText != nullptr ? lpText : "";
    // Written first, so that the message survives when no box can be shown; the reason, when
    // the platform has one, on a line of its own after it.
    std::string lines = std::string(caption) + ": " + text + "\n";
    const std::string reason = platform::TakeFailureReason();
    if (!reason.empty()) {
        lines += "Reason: " + reason + "\n";
    }
    platform::WriteToStandardError(lines);
    if ((uType & 0xF) != MB_OK) {
        return 0; // only the OK button is provided
    }
    // No display: standard error is all there is (and the reason has said why).
    if (platform::DisplayUnreachable()) {
        return 0;
    }
    platform::HandleXErrors();
    std::string refused;
    Display* display = platform::OpenDisplayQuietly(&refused);
    if (display == nullptr) {
        return 0;
    }
    platform::TolerateErrorsOn(display);
    {
        const platform::WindowRecord* owner = platform::LiveWindow(hWnd);
        platform::BoxWindow box(display, caption, text, owner != nullptr ? owner->nativeWindow : 0);
        WaitForTheUser(display, box); // modal: returns once the user has dismissed it
    }
    XCloseDisplay(display);
    platform::ForgetConnection(display);
    return IDOK;
}

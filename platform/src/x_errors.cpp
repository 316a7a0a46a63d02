// The stand-in's X error handlers, and the display connections it opens itself.
#include "x_errors.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "standard_error.h"
#include "window.h"

namespace platform {
namespace {

// How the program ends when the display fails it: the message, and how its reason line begins
// (what was found follows).
struct Ending {
    const char* message;
    const char* reason;
};

constexpr Ending LostWindow = {"The program's window is gone",
                               "another program destroyed it on the X display"};
constexpr Ending LostConnection = {"The connection to the X display was lost",
                                   "the X display at DISPLAY="};
constexpr Ending RefusedRequest = {"The X display refused a request of the program", "X error "};

// The core protocol's SetInputFocus request (X_SetInputFocus: Xproto.h defines a BOOL of its
// own, which the platform's headers define too).
constexpr int SetInputFocusRequest = 42;

std::vector<Display*> Tolerant;
// A handler a library of the process put in place before the stand-in's (a test harness's),
// which keeps the say over errors the stand-in would end the program for; null when that was
// Xlib's own.
XErrorHandler Earlier = nullptr;
bool Installed = false;

[[noreturn]] void End(const Ending& ending, const std::string& found) {
    WriteToStandardError(std::string("Error: ") + ending.message + "\nReason: " + ending.reason +
                         found + "\n");
    // Nothing is taken down: the windows, the shared memory and the connection go with the
    // process, and nothing of the program runs after a failure it cannot go on from.
    std::fflush(nullptr);
    _exit(1);
}

// The error's name and text, and the request's name where it is one of the core protocol's.
std::string Describe(Display* display, const XErrorEvent& error) {
    char text[256] = "";
    XGetErrorText(display, error.error_code, text, sizeof text);
    std::string found = text;
    char request[128] = "";
    const std::string code = std::to_string(error.request_code);
    XGetErrorDatabaseText(display, "XRequest", code.c_str(), "", request, sizeof request);
    found += std::string(" on request ") + (request[0] != '\0' ? request : code.c_str());
    if (error.request_code >= 128) {
        found.append(".").append(std::to_string(error.minor_code));
    }
    return found;
}

int OnError(Display* display, XErrorEvent* error) {
    if (std::find(Tolerant.begin(), Tolerant.end(), display) != Tolerant.end()) {
        return 0;
    }
    // A focus refused: the window was not viewable yet, or no longer. Nothing is lost.
    if (error->request_code == SetInputFocusRequest) {
        return 0;
    }
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        if (LiveWindowOfNative(error->resourceid) != nullptr) {
            EndForLostWindow();
        }
        // Another client's window, gone while asked about: a window manager's frame, say, as
        // the manager restarts.
        return 0;
    }
    if (Earlier != nullptr) {
        return Earlier(display, error);
    }
    End(RefusedRequest, Describe(display, *error));
}

int OnConnectionLost(Display* display) {
    End(LostConnection, std::string(DisplayString(display)) + " closed the connection");
}

} // namespace

void HandleXErrors() {
    if (Installed) {
        return;
    }
    Installed = true;
    // Setting none puts Xlib's own back and returns what was there; setting the stand-in's then
    // returns Xlib's own, to tell the two apart.
    const XErrorHandler before = XSetErrorHandler(nullptr);
    const XErrorHandler xlib = XSetErrorHandler(OnError);
    Earlier = before != xlib ? before : nullptr;
    XSetIOErrorHandler(OnConnectionLost);
}

void TolerateErrorsOn(Display* display) {
    Tolerant.push_back(display);
}

void ForgetConnection(Display* display) {
    std::erase(Tolerant, display);
}

void EndForLostWindow() {
    End(LostWindow, "");
}

Display* OpenDisplayQuietly(std::string* refused) {
    // Standard error goes to a file of its own for the moment Xlib connects (nothing else of
    // the program runs then), and is put back right after.
    std::fflush(stderr);
    const int kept = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int capture = memfd_create("quorvel-display-open", MFD_CLOEXEC);
    const bool captured = kept >= 0 && capture >= 0 && dup2(capture, STDERR_FILENO) >= 0;
    Display* display = XOpenDisplay(nullptr);
    if (captured) {
        dup2(kept, STDERR_FILENO);
        char text[512];
        const ssize_t n = pread(capture, text, sizeof text, 0);
        refused->assign(text, n > 0 ? static_cast<std::size_t>(n) : 0);
        while (!refused->empty() &&
               (refused->back() == '\n' || refused->back() == '\r' || refused->back() == ' ')) {
            refused->pop_back();
        }
    }
    for (int fd : {kept, capture}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    return display;
}

bool WindowManagerRuns(Display* display, int screen) {
    const std::string selection = std::string("WM_S").append(std::to_string(screen));
    const Atom owned = XInternAtom(display, selection.c_str(), True);
    if (owned != None && XGetSelectionOwner(display, owned) != None) {
        return true;
    }
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) {
        return false;
    }
    // The root names the manager's check window, which names itself: a stale name from a
    // manager that has gone names no window (an error let go above) or another one.
    auto named = [&](::Window window) -> ::Window {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        ::Window found = 0;
        if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr) {
            if (type == XA_WINDOW && format == 32 && count == 1) {
                found = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
            }
            XFree(data);
        }
        return found;
    };
    const ::Window manager = named(RootWindow(display, screen));
    return manager != 0 && named(manager) == manager;
}

} // namespace platform

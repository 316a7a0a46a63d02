// A minimal window manager for a test display. It maps every top-level window that asks to be
// mapped, marks it WM_STATE Normal and gives it the keyboard focus, honours configure requests,
// and marks a window WM_STATE Withdrawn once its client unmaps it. Wine waits for that last
// change whenever it hides a window; on a display without any manager, every hide (and so every
// exit) would cost it a two-second timeout. Writes "ready" to standard error once it manages
// the display, then runs until the display goes away or it is killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

namespace {

bool anotherManager = false;

int IgnoreErrors(Display*, XErrorEvent* error) {
    // BadAccess on the root's redirect means that the display already has a manager; anything
    // else is a window that went away under our feet.
    if (error->error_code == BadAccess && error->request_code == 2 /* ChangeWindowAttributes */) {
        anotherManager = true;
    }
    return 0;
}

void SetWmState(Display* display, Atom wmState, Window window, long state) {
    long data[2] = {state, None};
    XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data), 2);
}

} // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "window_manager: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);
    const Window root = DefaultRootWindow(display);
    const Atom wmState = XInternAtom(display, "WM_STATE", False);

    XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    if (anotherManager) {
        std::fprintf(stderr, "window_manager: the display already has a window manager\n");
        return 1;
    }
    std::fprintf(stderr, "ready\n");
    std::fflush(stderr);

    for (;;) {
        XEvent event;
        if (XNextEvent(display, &event) != 0) {
            return 0;
        }
        switch (event.type) {
        case MapRequest: {
            const Window window = event.xmaprequest.window;
            XMapWindow(display, window);
            SetWmState(display, wmState, window, NormalState);
            XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
            break;
        }
        case ConfigureRequest: {
            const XConfigureRequestEvent& request = event.xconfigurerequest;
            XWindowChanges changes = {};
            changes.x = request.x;
            changes.y = request.y;
            changes.width = request.width;
            changes.height = request.height;
            changes.border_width = request.border_width;
            changes.sibling = request.above;
            changes.stack_mode = request.detail;
            XConfigureWindow(display, request.window, static_cast<unsigned int>(request.value_mask),
                             &changes);
            break;
        }
        case UnmapNotify:
            // Both the real unmap and the client's synthetic withdraw notice end up here.
            if (event.xunmap.window != root) {
                SetWmState(display, wmState, event.xunmap.window, WithdrawnState);
            }
            break;
        default:
            break;
        }
        XFlush(display);
    }
}

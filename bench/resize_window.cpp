// The benchmark's window manager for one request: moves the window with the given title to the
// screen's top-left corner at the given size, as maximising it would.
// Usage: quorvel_resize_window TITLE WIDTH HEIGHT
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

Window Find(Display* display, Window under, const char* title) {
    char* name = nullptr;
    if (XFetchName(display, under, &name) != 0 && name != nullptr) {
        const bool found = std::strcmp(name, title) == 0;
        XFree(name);
        if (found) {
            return under;
        }
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, under, &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count && found == 0; ++i) {
            found = Find(display, children[i], title);
        }
        XFree(children);
    }
    return found;
}

} // namespace

int main(int argc, char** argv) {
    Display* display = argc == 4 ? XOpenDisplay(nullptr) : nullptr;
    if (display == nullptr) {
        std::fprintf(stderr, "usage: quorvel_resize_window TITLE WIDTH HEIGHT (on $DISPLAY)\n");
        return 1;
    }
    const Window window = Find(display, DefaultRootWindow(display), argv[1]);
    if (window == 0) {
        std::fprintf(stderr, "no window titled %s\n", argv[1]);
        return 1;
    }
    XMoveResizeWindow(display, window, 0, 0, static_cast<unsigned>(std::atoi(argv[2])),
                      static_cast<unsigned>(std::atoi(argv[3])));
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

// The message box's X window: what it tells the window manager, its font and drawing, and its
// focus. The loop that waits for the user is MessageBoxA's (message_box.cpp).
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "box_layout.h"

namespace platform {

class BoxWindow {
public:
    // Made unmapped, centred on the default screen of the connection (the one DISPLAY names),
    // with the text's lines in a font for the desktop's resolution.
    BoxWindow(Display* display, const char* caption, const std::string& text, unsigned long owner);
    ~BoxWindow();
    BoxWindow(const BoxWindow&) = delete;
    BoxWindow& operator=(const BoxWindow&) = delete;

    ::Window Id() const { return window_; }
    const BoxLayout& Layout() const { return layout_; }

    // Maps the box on top; it asks for the focus once it is viewable.
    void Show();
    // After the box was mapped (again): the focus is due once it is viewable.
    void WantFocus() { focusDue_ = true; }
    // Takes the focus when it is due and the box is viewable: through the window manager's
    // activation where one runs, and directly, which a display without one needs. A request
    // refused (the box unmapped again in between) is let go.
    void TakeFocusWhenViewable(Time time);
    void Draw();
    // True for the window manager's close request (WM_DELETE_WINDOW).
    bool IsCloseRequest(const XClientMessageEvent& message) const;

private:
    ::Atom Intern(const char* name) const { return XInternAtom(display_, name, False); }
    void LoadFont(int dpi);
    void Describe(const char* caption, int x, int y);
    int TextWidth(const std::string& text) const;

    Display* display_;
    int screen_;
    std::vector<std::string> lines_;
    XFontStruct* font_ = nullptr;
    bool ownFont_ = true;
    BoxLayout layout_;
    ::Window window_ = 0;
    GC gc_ = nullptr;
    bool focusDue_ = false;
};

} // namespace platform

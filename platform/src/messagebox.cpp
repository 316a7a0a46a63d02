// MessageBoxA: a modal box on the X display with the caption as its title, the text and an OK
// button; the text, and the platform's reason for the failure being reported, are also written
// to standard error.
//
// The box is a window of the program's own, on a connection of its own, so that it carries
// what every window of the program carries: the window manager's class (task bars and the
// desktop entry match it), the process's identifier, and the screen DISPLAY names. It goes with
// the program, however the program ends.
#include <windows.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "reason.h"
#include "video.h"
#include "window.h"

namespace {

// Writes the text to standard error without ever stopping the program there: a full pipe gets
// a moment to drain, then the text is dropped; a pipe nobody reads fails the write.
void WriteToStandardError(const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(STDERR_FILENO, text.data() + written, text.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        pollfd writable{STDERR_FILENO, POLLOUT, 0};
        if (n < 0 && errno == EAGAIN && poll(&writable, 1, 100) == 1) {
            continue;
        }
        return;
    }
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return lines;
        }
        start = end + 1;
    }
}

int TextWidth(XFontStruct* font, const std::string& text) {
    return XTextWidth(font, text.data(), static_cast<int>(text.size()));
}

// The box's window and its drawing, on a connection of its own.
class Box {
public:
    Box(Display* display, const char* caption, const char* text, unsigned long owner)
        : display_(display), screen_(DefaultScreen(display)), lines_(Lines(text)) {
        // A font of the core protocol's, which every server has one of.
        font_ = XLoadQueryFont(display_, "-*-helvetica-medium-r-normal--*-120-*-*-*-*-iso8859-1");
        if (font_ == nullptr) {
            font_ = XLoadQueryFont(display_, "fixed");
        }
        if (font_ == nullptr) {
            font_ = XQueryFont(display_, XGContextFromGC(DefaultGC(display_, screen_)));
            ownFont_ = false;
        }
        lineHeight_ = font_->ascent + font_->descent;
        int textWidth = TextWidth(font_, "OK") + 4 * Margin;
        for (const std::string& line : lines_) {
            textWidth = std::max(textWidth, TextWidth(font_, line));
        }
        buttonWidth_ = std::max(80, TextWidth(font_, "OK") + 2 * Margin);
        buttonHeight_ = lineHeight_ + Margin;
        width_ = textWidth + 2 * Margin;
        height_ = static_cast<int>(lines_.size()) * lineHeight_ + buttonHeight_ + 3 * Margin;
        buttonX_ = (width_ - buttonWidth_) / 2;
        buttonY_ = height_ - Margin - buttonHeight_;

        const int x = (DisplayWidth(display_, screen_) - width_) / 2;
        const int y = (DisplayHeight(display_, screen_) - height_) / 2;
        window_ =
            XCreateSimpleWindow(display_, RootWindow(display_, screen_), x, y,
                                static_cast<unsigned>(width_), static_cast<unsigned>(height_), 0,
                                BlackPixel(display_, screen_), WhitePixel(display_, screen_));
        XSelectInput(display_, window_,
                     ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                         StructureNotifyMask);
        Describe(caption, x, y);
        if (owner != 0) {
            XSetTransientForHint(display_, window_, owner);
        }
        gc_ = XCreateGC(display_, window_, 0, nullptr);
        if (ownFont_) {
            XSetFont(display_, gc_, font_->fid);
        }
        XSetForeground(display_, gc_, BlackPixel(display_, screen_));
    }

    ~Box() {
        XFreeGC(display_, gc_);
        XDestroyWindow(display_, window_);
        if (ownFont_) {
            XFreeFont(display_, font_);
        } else {
            XFreeFontInfo(nullptr, font_, 1);
        }
    }

    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    // Shows the box and returns once the user has dismissed it: the OK button, Enter, Space or
    // Escape, or the window manager's close request.
    void Run() {
        XMapRaised(display_, window_);
        bool pressed = false;
        for (;;) {
            XEvent event;
            XNextEvent(display_, &event);
            switch (event.type) {
            case MapNotify:
                // Keys reach the box on a display without a window manager too.
                XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
                break;
            case Expose:
                if (event.xexpose.count == 0) {
                    Draw();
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
                pressed = event.xbutton.button == Button1 && OnButton(event.xbutton);
                break;
            case ButtonRelease:
                if (pressed && event.xbutton.button == Button1 && OnButton(event.xbutton)) {
                    return;
                }
                pressed = false;
                break;
            case ClientMessage:
                if (event.xclient.message_type == Intern("WM_PROTOCOLS") &&
                    static_cast<::Atom>(event.xclient.data.l[0]) == Intern("WM_DELETE_WINDOW")) {
                    return;
                }
                break;
            default:
                break;
            }
        }
    }

private:
    static constexpr int Margin = 12;

    ::Atom Intern(const char* name) { return XInternAtom(display_, name, False); }

    // What the window manager reads: title, class, process, kind of window, fixed size, place.
    void Describe(const char* caption, int x, int y) {
        std::string instance = platform::ProgramInstanceName();
        std::string windowClass = platform::ProgramWindowClass();
        XClassHint classHint{instance.data(), windowClass.data()};
        XSizeHints size{};
        size.flags = PPosition | PSize | PMinSize | PMaxSize;
        size.x = x;
        size.y = y;
        size.width = size.min_width = size.max_width = width_;
        size.height = size.min_height = size.max_height = height_;
        XWMHints hints{};
        hints.flags = InputHint | StateHint;
        hints.input = True;
        hints.initial_state = NormalState;
        XTextProperty title{};
        char* name = const_cast<char*>(caption);
        XStringListToTextProperty(&name, 1, &title);
        XSetWMProperties(display_, window_, &title, &title, nullptr, 0, &size, &hints, &classHint);
        XFree(title.value);
        XChangeProperty(display_, window_, Intern("_NET_WM_NAME"), Intern("UTF8_STRING"), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(caption),
                        static_cast<int>(std::char_traits<char>::length(caption)));
        const long pid = getpid();
        XChangeProperty(display_, window_, Intern("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        const ::Atom dialog = Intern("_NET_WM_WINDOW_TYPE_DIALOG");
        XChangeProperty(display_, window_, Intern("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&dialog), 1);
        ::Atom deleteWindow = Intern("WM_DELETE_WINDOW");
        XSetWMProtocols(display_, window_, &deleteWindow, 1);
    }

    bool OnButton(const XButtonEvent& event) const {
        return event.x >= buttonX_ && event.x < buttonX_ + buttonWidth_ && event.y >= buttonY_ &&
               event.y < buttonY_ + buttonHeight_;
    }

    void Draw() {
        XClearWindow(display_, window_);
        int y = Margin + font_->ascent;
        for (const std::string& line : lines_) {
            XDrawString(display_, window_, gc_, Margin, y, line.data(),
                        static_cast<int>(line.size()));
            y += lineHeight_;
        }
        XDrawRectangle(display_, window_, gc_, buttonX_, buttonY_,
                       static_cast<unsigned>(buttonWidth_ - 1),
                       static_cast<unsigned>(buttonHeight_ - 1));
        XDrawString(display_, window_, gc_, buttonX_ + (buttonWidth_ - TextWidth(font_, "OK")) / 2,
                    buttonY_ + (buttonHeight_ + font_->ascent - font_->descent) / 2, "OK", 2);
        XFlush(display_);
    }

    Display* display_;
    int screen_;
    std::vector<std::string> lines_;
    XFontStruct* font_ = nullptr;
    bool ownFont_ = true;
    int lineHeight_ = 0;
    int width_ = 0;
    int height_ = 0;
    int buttonX_ = 0;
    int buttonY_ = 0;
    int buttonWidth_ = 0;
    int buttonHeight_ = 0;
    ::Window window_ = 0;
    GC gc_ = nullptr;
};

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
    WriteToStandardError(lines);
    if ((uType & 0xF) != MB_OK) {
        return 0; // only the OK button is provided
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 0; // no display: standard error is all there is
    }
    {
        const platform::WindowRecord* owner = platform::LiveWindow(hWnd);
        Box box(display, caption, text, owner != nullptr ? owner->nativeWindow : 0);
        box.Run(); // modal: returns once the user has dismissed it
    }
    XCloseDisplay(display);
    return IDOK;
}

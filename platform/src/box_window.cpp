/*
 * Builds the message box's window in one pass and then draws and focuses it on request.
 * Construction runs in a fixed order: the font is loaded for the desktop's resolution, the lines
 * are measured in it, the layout follows from the widths, and the window and its graphics context
 * are made from the layout. Drawing reuses that stored layout and font without measuring again.
 * Focus is handled apart from mapping: a flag marks it as due, and it is requested once the window
 * can be seen.
 */
#include "box_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include "video.h"
#include "window.h"
#include "x_errors.h"

namespace platform {
namespace {

// A font of the core protocol's, which every server has one of: Helvetica at 12 points where
// the server has it, else the server's fixed font.
constexpr const char* DesignedFonts[] = {"-*-helvetica-medium-r-normal--*-120-*-*-*-*-iso8859-1",
                                         "fixed"};

// The font's full XLFD name, or empty.
std::string FullName(Display* display, XFontStruct* font) {
    // The FONT property holds an atom whose name is the XLFD. This turns an alias such as "fixed"
    // into a name with a pixel size to scale from.
    unsigned long atom = 0;
    std::string name;
    if (XGetFontProperty(font, XA_FONT, &atom)) {
        if (char* text = XGetAtomName(display, static_cast<::Atom>(atom))) {
            name = text;
            XFree(text);
        }
    }
    return name;
}

} // namespace

BoxWindow::BoxWindow(Display* display, const char* caption, const std::string& text,
                     unsigned long owner)
    : display_(display), screen_(DefaultScreen(display)), lines_(BoxLines(text)) {
    const int dpi = BoxDpi(DesktopDpi(XResourceManagerString(display_)));
    // Has to precede every TextWidth call, which reads font_.
    LoadFont(dpi);
    std::vector<int> widths;
    for (const std::string& line : lines_) {
        widths.push_back(TextWidth(line));
    }
    layout_ = LayOutBox(widths, TextWidth("OK"), {font_->ascent, font_->descent}, dpi);

    const int x = (DisplayWidth(display_, screen_) - layout_.width) / 2;
    const int y = (DisplayHeight(display_, screen_) - layout_.height) / 2;
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen_), x, y,
                                  static_cast<unsigned>(layout_.width),
                                  static_cast<unsigned>(layout_.height), 0,
                                  BlackPixel(display_, screen_), WhitePixel(display_, screen_));
    // Selected before the window is mapped, so that the first exposure and visibility events are
    // not lost.
    XSelectInput(display_, window_,
                 ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                     StructureNotifyMask | VisibilityChangeMask);
    // Window managers read these properties when the window is mapped, so they are set while it is
    // still unmapped.
    Describe(caption, x, y);
    if (owner != 0) {
        XSetTransientForHint(display_, window_, owner);
    }
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    // A font from XQueryFont carries the graphics context's id in fid, not a font's, so it must
    // not be set here; the new context keeps its default font.
    if (ownFont_) {
        XSetFont(display_, gc_, font_->fid);
    }
    XSetForeground(display_, gc_, BlackPixel(display_, screen_));
}

BoxWindow::~BoxWindow() {
    XFreeGC(display_, gc_);
    XDestroyWindow(display_, window_);
    // A font that was only queried was never opened by this client, so just its description is
    // freed.
    if (ownFont_) {
        XFreeFont(display_, font_);
    } else {
        XFreeFontInfo(nullptr, font_, 1);
    }
}

// The font the box is designed with; on a desktop of another resolution, the same family at
// the pixel size scaled to it, or the nearest the server has.
void BoxWindow::LoadFont(int dpi) {
    for (const char* name : DesignedFonts) {
        if ((font_ = XLoadQueryFont(display_, name)) != nullptr) {
            break;
        }
    }
    if (font_ == nullptr) {
        // Neither name loaded: the metrics of the screen's default context stand in, and no
        // scaling is tried.
        font_ = XQueryFont(display_, XGContextFromGC(DefaultGC(display_, screen_)));
        ownFont_ = false;
        return;
    }
    const std::string designed = FullName(display_, font_);
    const int designedPixels = FontPixelSize(designed);
    // A pixel size of 0 or -1 gives nothing to scale from, so the font already loaded stays.
    if (dpi == 96 || designedPixels <= 0) {
        return;
    }
    // Adding half the divisor rounds to nearest: 14 pixels at 120 dpi is 17.5 and becomes 18.
    const int pixels = (designedPixels * dpi + 48) / 96;
    int count = 0;
    // With the size fields open, the pattern lists the same face at every size, up to 1000 names.
    // No match leaves family empty, and the designed font is kept.
    char** names = XListFonts(display_, FontNameAtPixels(designed, -1).c_str(), 1000, &count);
    std::vector<std::string> family;
    for (int i = 0; i < count; ++i) {
        family.emplace_back(names[i]);
    }
    if (names != nullptr) {
        XFreeFontNames(names);
    }
    const std::string chosen = ChooseFontName(family, pixels);
    // The old font is freed only once the new one has loaded, so font_ stays usable if loading
    // fails.
    if (XFontStruct* scaled = chosen.empty() ? nullptr : XLoadQueryFont(display_, chosen.c_str())) {
        XFreeFont(display_, font_);
        font_ = scaled;
    }
}

int BoxWindow::TextWidth(const std::string& text) const {
    return XTextWidth(font_, text.data(), static_cast<int>(text.size()));
}

// What the window manager reads: title, class, process, kind of window, fixed size, place.
void BoxWindow::Describe(const char* caption, int x, int y) {
    // Held in local strings because XClassHint takes pointers to writable characters, which must
    // last until XSetWMProperties returns.
    std::string instance = ProgramInstanceName();
    std::string windowClass = ProgramWindowClass();
    XClassHint classHint{instance.data(), windowClass.data()};
    XSizeHints size{};
    size.flags = PPosition | PSize | PMinSize | PMaxSize;
    size.x = x;
    size.y = y;
    // Equal least and greatest sizes tell the window manager that the box cannot be resized.
    size.width = size.min_width = size.max_width = layout_.width;
    size.height = size.min_height = size.max_height = layout_.height;
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XTextProperty title{};
    char* name = const_cast<char*>(caption);
    XStringListToTextProperty(&name, 1, &title);
    XSetWMProperties(display_, window_, &title, &title, nullptr, 0, &size, &hints, &classHint);
    XFree(title.value);
    // The caption's bytes are stored unconverted and labelled UTF-8; caption must be a terminated
    // string, not null.
    XChangeProperty(display_, window_, Intern("_NET_WM_NAME"), Intern("UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(caption),
                    static_cast<int>(std::char_traits<char>::length(caption)));
    // Xlib takes format 32 data as an array of long, even where long has 64 bits, so the pid is
    // widened first.
    const long pid = getpid();
    XChangeProperty(display_, window_, Intern("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    const ::Atom dialog = Intern("_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(display_, window_, Intern("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialog), 1);
    ::Atom deleteWindow = Intern("WM_DELETE_WINDOW");
    // Having signed up for this protocol, the box gets a message when the user closes it, which
    // IsCloseRequest recognises.
    XSetWMProtocols(display_, window_, &deleteWindow, 1);
}

void BoxWindow::Show() {
    WantFocus();
    XMapRaised(display_, window_);
    XFlush(display_);
}

void BoxWindow::TakeFocusWhenViewable(Time time) {
    XWindowAttributes attributes{};
    // The flag is tested first to spare a round trip to the server when no focus is due. A box not
    // yet viewable leaves it set for a later call.
    if (!focusDue_ || XGetWindowAttributes(display_, window_, &attributes) == 0 ||
        attributes.map_state != IsViewable) {
        return;
    }
    // Cleared before the requests, so each mapping asks for the focus at most once.
    focusDue_ = false;
    if (WindowManagerRuns(display_, screen_)) {
        // Source 1: an application's own request for one of its windows.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window_;
        event.xclient.message_type = Intern("_NET_ACTIVE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;
        event.xclient.data.l[1] = static_cast<long>(time);
        // Sent to the root window with the substructure masks, which is how a window manager
        // receives such requests.
        XSendEvent(display_, RootWindow(display_, screen_), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    // The server refuses this for a window that is not viewable, hence the check of map_state
    // above.
    XSetInputFocus(display_, window_, RevertToParent, time);
    XFlush(display_);
}

void BoxWindow::Draw() {
    // Everything is cleared and redrawn, so a call can be repeated after any exposure.
    XClearWindow(display_, window_);
    int y = layout_.firstBaseline;
    for (const std::string& line : lines_) {
        XDrawString(display_, window_, gc_, layout_.margin, y, line.data(),
                    static_cast<int>(line.size()));
        y += layout_.lineHeight;
    }
    // XDrawRectangle covers one pixel more than the width and height it is given. Less one, the
    // outline fits the area OnButton tests: at x 72 and width 80, pixels 72 to 151.
    XDrawRectangle(display_, window_, gc_, layout_.buttonX, layout_.buttonY,
                   static_cast<unsigned>(layout_.buttonWidth - 1),
                   static_cast<unsigned>(layout_.buttonHeight - 1));
    XDrawString(display_, window_, gc_, layout_.okX, layout_.okBaseline, "OK", 2);
    XFlush(display_);
}

bool BoxWindow::IsCloseRequest(const XClientMessageEvent& message) const {
    // WM_PROTOCOLS messages carry other protocols as well; the first data item says which one is
    // meant.
    return message.message_type == Intern("WM_PROTOCOLS") &&
           static_cast<::Atom>(message.data.l[0]) == Intern("WM_DELETE_WINDOW");
}

} // namespace platform

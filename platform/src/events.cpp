// What the display sends, through SDL, turned into Win32 messages: keys into WM_KEYDOWN and
// WM_KEYUP with virtual-key codes (WM_SYSKEYDOWN and WM_SYSKEYUP while Alt is held), the window
// manager's close request into WM_CLOSE, exposure, resizing and showing into windows due for
// painting, and what the display says of a window's visibility into whether it can be seen;
// and every event after which a window may have lost its image counted as its damage.
#include "video.h"
#include "window.h"
#include "x11_window.h"
#include "x_errors.h"

#include <SDL_syswm.h>

#include <X11/Xlib.h>

namespace platform {
namespace {

// The virtual-key code of an SDL key, or 0 for keys the stand-in does not report.
WPARAM VirtualKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    default:
        break;
    }
    if (key >= SDLK_a && key <= SDLK_z) {
        return static_cast<WPARAM>('A' + (key - SDLK_a));
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return static_cast<WPARAM>('0' + (key - SDLK_0));
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return static_cast<WPARAM>(VK_F1 + (key - SDLK_F1));
    }
    return 0;
}

void TranslateKey(const SDL_KeyboardEvent& event) {
    WindowRecord* window = LiveWindowOfSdl(event.windowID);
    const WPARAM key = VirtualKey(event.keysym.sym);
    if (window == nullptr || key == 0) {
        return;
    }
    // As on the platform, a key pressed or released while Alt is held (the Alt key itself
    // included) is a system key, unless Ctrl is held too (Ctrl+Alt is AltGr); so is F10. Shift
    // and the Super keys change nothing. AltGr on X11 keyboards is a key of its own
    // (ISO_Level3_Shift), not Alt.
    const bool alt = (event.keysym.mod & KMOD_ALT) != 0 || key == VK_MENU;
    const bool control = (event.keysym.mod & KMOD_CTRL) != 0;
    const bool system = (alt && !control) || key == VK_F10;
    // Repeat count 1, the scan code in bits 16-23, Alt in the context bit, previous state and
    // transition bits.
    LPARAM bits = 1 | (static_cast<LPARAM>(event.keysym.scancode & 0xFF) << 16);
    if (alt) {
        bits |= static_cast<LPARAM>(KF_ALTDOWN) << 16;
    }
    if (event.type == SDL_KEYUP) {
        bits |= static_cast<LPARAM>(KF_UP | KF_REPEAT) << 16;
    } else if (event.repeat) {
        bits |= static_cast<LPARAM>(KF_REPEAT) << 16;
    }
    const bool down = event.type == SDL_KEYDOWN;
    const UINT message =
        system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    QueueMessage(window->handle, message, key, bits);
}

// True when the window's rectangle meets no screen at all. Displays that report visibility
// say the same through VisibilityNotify; this covers those that do not.
bool OutsideEveryScreen(SDL_Window* sdl) {
    if (VideoOnWayland()) {
        return false; // a Wayland window does not know its place; frame callbacks tell instead
    }
    SDL_Rect rectangle{};
    SDL_GetWindowPosition(sdl, &rectangle.x, &rectangle.y);
    SDL_GetWindowSize(sdl, &rectangle.w, &rectangle.h);
    const int screens = SDL_GetNumVideoDisplays();
    for (int i = 0; i < screens; ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) != 0 || SDL_HasIntersection(&rectangle, &bounds)) {
            return false; // a screen it meets, or one we cannot tell about
        }
    }
    return screens > 0;
}

void TranslateWindowEvent(const SDL_WindowEvent& event) {
    WindowRecord* window = LiveWindowOfSdl(event.windowID);
    if (window == nullptr) {
        return;
    }
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: // the window manager's close request
        QueueMessage(window->handle, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
        window->offScreen = OutsideEveryScreen(window->sdl);
        window->invalid = true;
        window->frameAwaited = false; // a new size is drawn at once, not a frame later
        ++window->damage;
        break;
    // Shown again after being minimised or unmapped: painted at once. (While it is hidden,
    // SDL's window flags say so, and no WM_PAINT is due.)
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        window->invalid = true;
        // A frame callback asked for before the window was hidden may never come.
        window->frameAwaited = false;
        ++window->damage;
        break;
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED:
        ++window->damage;
        break;
    default:
        break;
    }
}

// Keys go to the window with the focus, which a window manager gives a window it maps. Without
// one, a window mapped again after another client unmapped it would have none (SDL gives it
// only when it shows the window itself), and Escape would reach nobody: it takes the focus as
// SDL does at the start. A refusal (unmapped again in between) is let go.
void FocusWithoutWindowManager(const WindowRecord& window, Display* display) {
    if (!WindowManagerRuns(display, DefaultScreen(display))) {
        XSetInputFocus(display, window.nativeWindow, RevertToParent, CurrentTime);
        XFlush(display);
    }
}

// True for the X11 events after which the window may no longer show what was put on it:
// exposure (uncovered, or its copy lost), a new size, place or stacking, mapping and
// unmapping, a new parent (a window manager's frame), a change of visibility. SDL reports some
// of these as window events too; seeing them twice only puts the image once more.
bool MayLoseContents(int type) {
    switch (type) {
    case Expose:
    case GraphicsExpose:
    case ConfigureNotify:
    case MapNotify:
    case UnmapNotify:
    case ReparentNotify:
    case VisibilityNotify:
        return true;
    default:
        return false;
    }
}

// X11's events as SDL hands them on: the window's damage, and its visibility (fully obscured
// when it is covered or lies outside the screen; under a compositing manager every window
// counts as unobscured).
void TranslateNativeEvent(const SDL_SysWMmsg& message) {
    if (message.subsystem != SDL_SYSWM_X11) {
        return;
    }
    const XEvent& event = message.msg.x11.event;
    // Destroyed by another client: the stand-in destroys its windows only after their records
    // are gone, so a live one is not its own doing. Nothing can be drawn or asked for any more.
    if (event.type == DestroyNotify && event.xdestroywindow.event == event.xdestroywindow.window &&
        LiveWindowOfNative(event.xdestroywindow.window) != nullptr) {
        EndForLostWindow();
    }
    if (event.type == MapNotify && event.xmap.event == event.xmap.window) {
        if (WindowRecord* window = LiveWindowOfNative(event.xmap.window)) {
            FocusWithoutWindowManager(*window, event.xmap.display);
        }
    }
    if (MayLoseContents(event.type)) {
        if (WindowRecord* window = LiveWindowOfNative(event.xany.window)) {
            ++window->damage;
        }
    }
    if (event.type != VisibilityNotify) {
        return;
    }
    const XVisibilityEvent& visibility = event.xvisibility;
    WindowRecord* window = LiveWindowOfNative(visibility.window);
    if (window == nullptr) {
        return;
    }
    window->fullyObscured = visibility.state == VisibilityFullyObscured;
    if (!window->fullyObscured) {
        window->invalid = true;
    }
}

} // namespace

void WatchVisibility(WindowRecord* window) {
    X11Window native;
    if (X11WindowOf(window->sdl, &native)) {
        window->nativeWindow = native.window;
        // Added to the events SDL has chosen; SDL hands them on as its window-system events.
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(native.display, native.window, &attributes) != 0) {
            XSelectInput(native.display, native.window,
                         attributes.your_event_mask | VisibilityChangeMask);
        }
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    window->offScreen = OutsideEveryScreen(window->sdl);
}

void TranslateDisplayEvents() {
    if (!VideoIsUp()) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            TranslateKey(event.key);
            break;
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(event.window);
            break;
        case SDL_SYSWMEVENT:
            TranslateNativeEvent(*event.syswm.msg);
            break;
        default: // SDL_QUIT among them: the close request already came as SDL_WINDOWEVENT_CLOSE
            break;
        }
    }
}

} // namespace platform

// The windows behind HWND handles, shared by the window and message calls, the display's
// event translation and the Direct3D device that draws into a window.
#pragma once

#include <windows.h>

#include <SDL.h>

#include <string>

namespace platform {

// What the stand-in keeps for a window made by CreateWindowExA. Its OpenGL context is made on
// first use and lives as long as the window's native part, like a class with its own device
// context.
struct WindowRecord {
    HWND handle = NULL;
    WNDPROC procedure = nullptr;
    SDL_Window* sdl = nullptr;
    SDL_GLContext context = nullptr;
    unsigned long nativeWindow = 0; // the X11 window behind sdl
    bool visible = false;           // shown by ShowWindow (the platform's WS_VISIBLE)
    bool invalid = false;           // its client area needs painting
    // What the display says of a visible window: nothing of it can be seen, because it is
    // covered or lies outside the screen (X11 visibility), or its rectangle misses every
    // screen (for displays that report no visibility, as under a compositing manager).
    bool fullyObscured = false;
    bool offScreen = false;
    bool destroyed = false; // DestroyWindow has run; the handle no longer works
    // On Wayland: the window presented a frame and waits for the compositor's frame callback
    // before it is painted again (wayland_window.h).
    bool frameAwaited = false;
    // Counts what the display said that may have lost what the window showed: exposure, a new
    // size or place, mapping, a change of visibility or parent. A frame already put on the
    // window is put again once this has moved.
    unsigned damage = 0;
    int deviceUsers = 0; // devices drawing into it keep the native part alive
};

// The window behind a handle, or null for an unknown or destroyed one: what every Win32 call
// on a handle works on.
WindowRecord* LiveWindow(HWND handle);
// The window behind a handle even after it was destroyed, as long as a device still draws
// into its native part; null for an unknown handle.
WindowRecord* DrawableWindow(HWND handle);
// The live window shown by SDL's window of this identifier, or null.
WindowRecord* LiveWindowOfSdl(Uint32 sdlWindowId);
// The live window whose native (X11) window this is, or null.
WindowRecord* LiveWindowOfNative(unsigned long nativeWindow);
// The first live window, or null when there is none.
WindowRecord* FirstLiveWindow();
// The class part of the window manager's class of windows that belong to no window class of
// the program (its message boxes): the first class it registered, else the instance name.
std::string ProgramWindowClass();
// A device stops using the window; a destroyed window's native part goes with its last user.
void ReleaseWindowUse(HWND handle);

// True when GetMessageA would hand out WM_PAINT for the window: it is visible, invalid, and
// can be seen (not minimised, not unmapped by the window manager, not covered or off-screen,
// not waiting for a Wayland compositor's frame callback), as the platform gives no WM_PAINT for
// a window with nothing on the screen.
bool PaintDue(const WindowRecord& window);

// Appends a message to the thread's queue, stamped with the current time.
void QueueMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

// Asks the display to report when the window becomes covered or uncovered, and remembers its
// native window; called once the window exists.
void WatchVisibility(WindowRecord* window);

// Turns what the display has sent since the last call into queued messages and windows due
// for painting. Does nothing before video is up.
void TranslateDisplayEvents();

} // namespace platform

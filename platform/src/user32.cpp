// The Win32 window and message subset on SDL2's Wayland or X11 driver.
//
// One thread owns every window and the one message queue. GetMessageA hands out, in this
// order: posted messages, the quit message, then WM_PAINT for a visible window that is due for
// painting and can be seen; with none of these it blocks in SDL until the display sends an
// event. A minimised, unmapped, covered or off-screen window is therefore never painted, and a
// program that paints whenever it can sits idle while its window cannot be seen.
#include <windows.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "reason.h"
#include "video.h"
#include "window.h"

namespace platform {
namespace {

// The reason a window could not be made, for the message that reports the failure.
constexpr const char* NoWindowText = "the program's window could not be made on the display";

struct WindowClass {
    std::string name;
    WNDPROC procedure;
};

std::vector<WindowClass> Classes;
std::map<std::uintptr_t, std::unique_ptr<WindowRecord>> Windows; // by handle value
std::uintptr_t NextHandle = 1;
std::deque<MSG> Queue;
bool QuitPosted = false;
int QuitCode = 0;

// The system's arrow cursor: a handle that need only be distinct and non-null.
struct {
    int unused;
} ArrowCursorToken;

std::uintptr_t Key(HWND handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}

// Class names match without regard to case, as the platform's do.
const WindowClass* FindClass(LPCSTR name) {
    for (const auto& c : Classes) {
        if (name != nullptr && strcasecmp(c.name.c_str(), name) == 0) {
            return &c;
        }
    }
    return nullptr;
}

void FreeNative(std::uintptr_t key) {
    auto found = Windows.find(key);
    if (found == Windows.end()) {
        return;
    }
    WindowRecord& window = *found->second;
    if (window.context != nullptr) {
        SDL_GL_DeleteContext(window.context);
    }
    if (window.sdl != nullptr) {
        SDL_DestroyWindow(window.sdl);
    }
    Windows.erase(found);
}

LRESULT Send(WindowRecord* window, UINT message, WPARAM wParam, LPARAM lParam) {
    return window->procedure(window->handle, message, wParam, lParam);
}

// What the default procedure does on WM_CLOSE.
void DestroyOnClose(WindowRecord* window) {
    // Hidden first, then told, as the platform does; its queued messages go with it.
    if (window->sdl != nullptr) {
        SDL_HideWindow(window->sdl);
    }
    window->visible = false;
    Send(window, WM_DESTROY, 0, 0);
    window->destroyed = true;
    const HWND handle = window->handle;
    std::erase_if(Queue, [handle](const MSG& m) { return m.hwnd == handle; });
    if (window->deviceUsers == 0) {
        FreeNative(Key(handle));
    }
}

} // namespace

WindowRecord* DrawableWindow(HWND handle) {
    auto found = Windows.find(Key(handle));
    return found == Windows.end() ? nullptr : found->second.get();
}

WindowRecord* LiveWindow(HWND handle) {
    WindowRecord* window = DrawableWindow(handle);
    return window != nullptr && !window->destroyed ? window : nullptr;
}

WindowRecord* LiveWindowOfSdl(Uint32 sdlWindowId) {
    for (auto& [key, window] : Windows) {
        if (!window->destroyed && window->sdl != nullptr &&
            SDL_GetWindowID(window->sdl) == sdlWindowId) {
            return window.get();
        }
    }
    return nullptr;
}

WindowRecord* LiveWindowOfNative(unsigned long nativeWindow) {
    for (auto& [key, window] : Windows) {
        if (!window->destroyed && window->nativeWindow == nativeWindow) {
            return window.get();
        }
    }
    return nullptr;
}

WindowRecord* FirstLiveWindow() {
    for (auto& [key, window] : Windows) {
        if (!window->destroyed) {
            return window.get();
        }
    }
    return nullptr;
}

std::string ProgramWindowClass() {
    return !Classes.empty() ? Classes.front().name : ProgramInstanceName();
}

void ReleaseWindowUse(HWND handle) {
    WindowRecord* window = DrawableWindow(handle);
    if (window != nullptr && --window->deviceUsers == 0 && window->destroyed) {
        FreeNative(Key(handle));
    }
}

bool PaintDue(const WindowRecord& window) {
    if (window.destroyed || !window.visible || !window.invalid || window.fullyObscured ||
        window.offScreen || window.frameAwaited) {
        return false;
    }
    // Minimised or unmapped by the window manager: SDL follows both from the display's events.
    return window.sdl == nullptr ||
           (SDL_GetWindowFlags(window.sdl) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

void QueueMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = handle;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = VideoIsUp() ? SDL_GetTicks() : 0;
    Queue.push_back(msg);
}

} // namespace platform

using namespace platform;

extern "C" {

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
    // The system's arrow, which is what every window shows.
    return hInstance == NULL && lpCursorName == IDC_ARROW
               ? reinterpret_cast<HCURSOR>(&ArrowCursorToken)
               : NULL;
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* lpwcx) {
    if (lpwcx == nullptr || lpwcx->cbSize != sizeof(WNDCLASSEXA) || lpwcx->lpfnWndProc == nullptr ||
        lpwcx->lpszClassName == nullptr) {
        return 0;
    }
    if (FindClass(lpwcx->lpszClassName) != nullptr) {
        return 0; // already registered
    }
    Classes.push_back({lpwcx->lpszClassName, lpwcx->lpfnWndProc});
    return static_cast<ATOM>(0xC000 + Classes.size() - 1);
}

HWND WINAPI CreateWindowExA(DWORD, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                            int Y, int nWidth, int nHeight, HWND hWndParent, HMENU, HINSTANCE,
                            LPVOID) {
    const WindowClass* windowClass = FindClass(lpClassName);
    std::string error;
    // Top-level windows only; and without a display there is no window.
    if (windowClass == nullptr || hWndParent != NULL) {
        return NULL;
    }
    if (!InitVideo(&error)) {
        SetFailureReason(error);
        return NULL;
    }
    // Made hidden and able to take an OpenGL context, which the Direct3D object makes on it
    // later. The size given is the client area's.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL;
    if (dwStyle & WS_THICKFRAME) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    if (!(dwStyle & WS_CAPTION)) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    SDL_Window* sdl =
        SDL_CreateWindow(lpWindowName != nullptr ? lpWindowName : "", X, Y, nWidth, nHeight, flags);
    if (sdl == nullptr) {
        // Kept for the message that reports the failure: a failure to make the window, not one
        // of Direct3D's, which is where the program meets it next.
        SetFailureReason(std::string(NoWindowText) + " (" + SDL_GetError() + ")");
        return NULL;
    }
    SetWindowManagerClass(sdl, windowClass->name.c_str());

    auto window = std::make_unique<WindowRecord>();
    window->handle = reinterpret_cast<HWND>(NextHandle++);
    window->procedure = windowClass->procedure;
    window->sdl = sdl;
    WatchVisibility(window.get());
    const HWND handle = window->handle;
    Windows.emplace(Key(handle), std::move(window));
    return handle;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    WindowRecord* window = LiveWindow(hWnd);
    if (window == nullptr) {
        return FALSE;
    }
    const BOOL wasVisible = window->visible ? TRUE : FALSE;
    if (nCmdShow == SW_HIDE) {
        SDL_HideWindow(window->sdl);
        window->visible = false;
    } else {
        SDL_ShowWindow(window->sdl); // returns once the window is mapped
        // Only a window that appears becomes due for painting; showing a shown one changes
        // nothing.
        window->invalid = window->invalid || !window->visible;
        window->visible = true;
    }
    return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
    WindowRecord* window = LiveWindow(hWnd);
    if (window == nullptr) {
        return FALSE;
    }
    if (PaintDue(*window)) {
        Send(window, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    WindowRecord* window = LiveWindow(hWnd);
    if (window == nullptr || lpRect == nullptr) {
        return FALSE;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window->sdl, &width, &height);
    *lpRect = {0, 0, width, height};
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT*, BOOL) {
    // The whole client area is repainted whatever part is given, and nothing is erased (no
    // class here has a background brush).
    if (hWnd == NULL) {
        for (auto& [key, window] : Windows) {
            window->invalid = !window->destroyed;
        }
        return TRUE;
    }
    WindowRecord* window = LiveWindow(hWnd);
    if (window == nullptr) {
        return FALSE;
    }
    window->invalid = true;
    return TRUE;
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    if (lpMsg == nullptr || hWnd != NULL || wMsgFilterMin != 0 || wMsgFilterMax != 0) {
        return -1; // message filters are not provided
    }
    for (;;) {
        TranslateDisplayEvents();
        if (!Queue.empty()) {
            *lpMsg = Queue.front();
            Queue.pop_front();
            return lpMsg->message == WM_QUIT ? FALSE : TRUE;
        }
        if (QuitPosted) {
            QuitPosted = false;
            *lpMsg = MSG{};
            lpMsg->message = WM_QUIT;
            lpMsg->wParam = static_cast<WPARAM>(QuitCode);
            lpMsg->time = VideoIsUp() ? SDL_GetTicks() : 0;
            return FALSE;
        }
        for (auto& [key, window] : Windows) {
            if (PaintDue(*window)) {
                *lpMsg = MSG{};
                lpMsg->hwnd = window->handle;
                lpMsg->message = WM_PAINT;
                lpMsg->time = SDL_GetTicks();
                return TRUE;
            }
        }
        // Nothing is due: sleep until the display sends something. Without a display nothing
        // can ever arrive, so the wait would never end.
        if (!VideoIsUp() || SDL_WaitEvent(nullptr) == 0) {
            return -1;
        }
    }
}

BOOL WINAPI TranslateMessage(const MSG*) {
    // Character messages are not produced: nothing here reads them.
    return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
    if (lpMsg == nullptr) {
        return 0;
    }
    WindowRecord* window = LiveWindow(lpMsg->hwnd);
    return window != nullptr ? Send(window, lpMsg->message, lpMsg->wParam, lpMsg->lParam) : 0;
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd != NULL && LiveWindow(hWnd) == nullptr) {
        return FALSE;
    }
    QueueMessage(hWnd, Msg, wParam, lParam);
    return TRUE;
}

void WINAPI PostQuitMessage(int nExitCode) {
    QuitPosted = true;
    QuitCode = nExitCode;
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    WindowRecord* window = LiveWindow(hWnd);
    if (window == nullptr) {
        return 0;
    }
    switch (Msg) {
    case WM_CLOSE:
        DestroyOnClose(window);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 asks the window menu to close the window; every other system key (Alt+Escape
        // among them) belongs to the window manager here and does nothing.
        if (wParam == VK_F4 && ((lParam >> 16) & KF_ALTDOWN) != 0) {
            QueueMessage(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            return Send(window, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_PAINT: // painted as it is
        window->invalid = false;
        return 0;
    default:
        return 0;
    }
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    WindowRecord* window = LiveWindow(hWnd);
    if (window == nullptr || lpPaint == nullptr) {
        return NULL;
    }
    *lpPaint = PAINTSTRUCT{};
    lpPaint->hdc = reinterpret_cast<HDC>(hWnd); // drawing goes through OpenGL, not GDI
    GetClientRect(hWnd, &lpPaint->rcPaint);
    window->invalid = false;
    return lpPaint->hdc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT*) {
    return LiveWindow(hWnd) != nullptr ? TRUE : FALSE;
}

} // extern "C"

// The Win32 window and message subset (with the few kernel32 calls) on SDL2's X11 driver.
//
// One thread owns every window and the one message queue. GetMessageA hands out, in this
// order: posted messages, the quit message, then WM_PAINT for a visible window that is due for
// painting; with none of these it blocks in SDL until the display sends an event.
#include "internal.h"

#include <SDL_syswm.h>

#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <strings.h>
#include <vector>

namespace platform {
namespace {

struct WindowClass {
    std::string name;
    WNDPROC procedure;
};

std::vector<WindowClass> Classes;
std::map<std::uintptr_t, std::unique_ptr<NativeWindow>> Windows; // by handle value
std::uintptr_t NextHandle = 1;
std::deque<MSG> Queue;
bool QuitPosted = false;
int QuitCode = 0;

bool VideoUp = false;

// Stand-ins for the handles that need only be distinct and non-null.
struct Token {
    int unused;
} ModuleToken, ArrowCursorToken;

std::uintptr_t Key(HWND handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}

NativeWindow* WindowOf(Uint32 sdlWindowId) {
    for (auto& [key, window] : Windows) {
        if (!window->destroyed && window->sdl != nullptr &&
            SDL_GetWindowID(window->sdl) == sdlWindowId) {
            return window.get();
        }
    }
    return nullptr;
}

void FreeNative(std::uintptr_t key) {
    auto found = Windows.find(key);
    if (found == Windows.end()) {
        return;
    }
    NativeWindow& window = *found->second;
    if (window.context != nullptr) {
        SDL_GL_DeleteContext(window.context);
    }
    if (window.sdl != nullptr) {
        SDL_DestroyWindow(window.sdl);
    }
    Windows.erase(found);
}

// The window manager's class of the window: the class name the program registered.
void SetX11Class(SDL_Window* sdl, const char* className) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    XClassHint previous{nullptr, nullptr};
    const bool had = XGetClassHint(info.info.x11.display, info.info.x11.window, &previous) != 0;
    std::string instanceName = had && previous.res_name != nullptr ? previous.res_name : className;
    if (had) {
        XFree(previous.res_name);
        XFree(previous.res_class);
    }
    XClassHint hint{instanceName.data(), const_cast<char*>(className)};
    XSetClassHint(info.info.x11.display, info.info.x11.window, &hint);
    XFlush(info.info.x11.display);
}

// The virtual-key code of an SDL key, or 0 for keys the stand-in does not report.
WPARAM VirtualKey(SDL_Keycode key) {
    if (key == SDLK_ESCAPE) {
        return VK_ESCAPE;
    }
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        return VK_RETURN;
    }
    if (key == SDLK_SPACE) {
        return VK_SPACE;
    }
    if (key >= SDLK_a && key <= SDLK_z) {
        return static_cast<WPARAM>('A' + (key - SDLK_a));
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return static_cast<WPARAM>('0' + (key - SDLK_0));
    }
    return 0;
}

void Post(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = handle;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = SDL_GetTicks();
    Queue.push_back(msg);
}

// Turns what the display has sent into messages and invalid windows.
void TranslateEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            NativeWindow* window = WindowOf(event.key.windowID);
            const WPARAM key = VirtualKey(event.key.keysym.sym);
            if (window == nullptr || key == 0) {
                break;
            }
            // Repeat count 1, the scan code in bits 16-23, previous state and transition bits.
            LPARAM bits = 1 | (static_cast<LPARAM>(event.key.keysym.scancode & 0xFF) << 16);
            if (event.type == SDL_KEYUP) {
                bits |= static_cast<LPARAM>(0xC0000000u);
            } else if (event.key.repeat) {
                bits |= static_cast<LPARAM>(0x40000000u);
            }
            Post(window->handle, event.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, key, bits);
            break;
        }
        case SDL_WINDOWEVENT: {
            NativeWindow* window = WindowOf(event.window.windowID);
            if (window == nullptr) {
                break;
            }
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE: // the window manager's close request
                Post(window->handle, WM_CLOSE, 0, 0);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
                window->invalid = true;
                break;
            default:
                break;
            }
            break;
        }
        default: // SDL_QUIT among them: the close request already came as SDL_WINDOWEVENT_CLOSE
            break;
        }
    }
}

LRESULT Send(NativeWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    return window->procedure(window->handle, message, wParam, lParam);
}

void DestroyWindow(NativeWindow* window) {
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

NativeWindow* FindNativeWindow(HWND handle) {
    auto found = Windows.find(Key(handle));
    return found == Windows.end() ? nullptr : found->second.get();
}

NativeWindow* FindWindow(HWND handle) {
    NativeWindow* window = FindNativeWindow(handle);
    return window != nullptr && !window->destroyed ? window : nullptr;
}

NativeWindow* FirstWindow() {
    for (auto& [key, window] : Windows) {
        if (!window->destroyed) {
            return window.get();
        }
    }
    return nullptr;
}

void ReleaseWindowUse(HWND handle) {
    NativeWindow* window = FindNativeWindow(handle);
    if (window != nullptr && --window->deviceUsers == 0 && window->destroyed) {
        FreeNative(Key(handle));
    }
}

bool InitVideo(std::string* error) {
    if (VideoUp) {
        return true;
    }
    // Ctrl-C ends the process as usual, not through a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // X11 only: without a display this must fail, never fall back to an invisible driver.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    // EGL fails cleanly when OpenGL cannot be had, where GLX ends the process.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_FORCE_EGL, "1", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = SDL_GetError();
        return false;
    }
    SDL_StopTextInput(); // key presses only; no input method
    // The OpenGL driver stays loaded for the life of the process: otherwise destroying the last
    // window would unload it, and a leak checker at exit could no longer tell its allocations
    // from the program's. Failing here is not final: window creation reports it.
    SDL_GL_LoadLibrary(nullptr);
    // A compatibility context for the fixed-function pipeline. The window needs no depth
    // buffer of its own: the device draws into a framebuffer object that has one.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    VideoUp = true;
    return true;
}

bool MakeContextCurrent(NativeWindow* window, std::string* error) {
    if (window->context == nullptr) {
        window->context = SDL_GL_CreateContext(window->sdl);
        if (window->context == nullptr) {
            *error = SDL_GetError();
            return false;
        }
    }
    if (SDL_GL_GetCurrentContext() != window->context &&
        SDL_GL_MakeCurrent(window->sdl, window->context) != 0) {
        *error = SDL_GetError();
        return false;
    }
    return true;
}

} // namespace platform

using namespace platform;

extern "C" {

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
    // Only the program's own module exists.
    return lpModuleName == nullptr ? reinterpret_cast<HMODULE>(&ModuleToken) : NULL;
}

void WINAPI ExitProcess(UINT uExitCode) {
    // Like the platform's, this takes nothing down in order: the windows, the contexts and the
    // display connection go with the process. (Tearing SDL down here would also unload the
    // OpenGL driver before a leak checker could tell its allocations from ours.)
    std::fflush(nullptr);
    std::exit(static_cast<int>(uExitCode));
}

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
    for (const auto& c : Classes) {
        if (strcasecmp(c.name.c_str(), lpwcx->lpszClassName) == 0) {
            return 0; // already registered
        }
    }
    Classes.push_back({lpwcx->lpszClassName, lpwcx->lpfnWndProc});
    return static_cast<ATOM>(0xC000 + Classes.size() - 1);
}

HWND WINAPI CreateWindowExA(DWORD, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                            int Y, int nWidth, int nHeight, HWND hWndParent, HMENU, HINSTANCE,
                            LPVOID) {
    const WindowClass* windowClass = nullptr;
    for (const auto& c : Classes) {
        if (lpClassName != nullptr && strcasecmp(c.name.c_str(), lpClassName) == 0) {
            windowClass = &c;
        }
    }
    std::string error;
    // Top-level windows only; and without a display there is no window.
    if (windowClass == nullptr || hWndParent != NULL || !InitVideo(&error)) {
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
        return NULL;
    }
    SetX11Class(sdl, windowClass->name.c_str());

    auto window = std::make_unique<NativeWindow>();
    window->handle = reinterpret_cast<HWND>(NextHandle++);
    window->procedure = windowClass->procedure;
    window->sdl = sdl;
    const HWND handle = window->handle;
    Windows.emplace(Key(handle), std::move(window));
    return handle;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    NativeWindow* window = FindWindow(hWnd);
    if (window == nullptr) {
        return FALSE;
    }
    const BOOL wasVisible = window->visible ? TRUE : FALSE;
    if (nCmdShow == SW_HIDE) {
        SDL_HideWindow(window->sdl);
        window->visible = false;
    } else {
        SDL_ShowWindow(window->sdl); // returns once the window is mapped
        window->visible = true;
        window->invalid = true;
    }
    return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
    NativeWindow* window = FindWindow(hWnd);
    if (window == nullptr) {
        return FALSE;
    }
    if (window->visible && window->invalid) {
        Send(window, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    NativeWindow* window = FindWindow(hWnd);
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
    NativeWindow* window = FindWindow(hWnd);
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
        if (VideoUp) {
            TranslateEvents();
        }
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
            lpMsg->time = VideoUp ? SDL_GetTicks() : 0;
            return FALSE;
        }
        for (auto& [key, window] : Windows) {
            if (window->visible && window->invalid && !window->destroyed) {
                *lpMsg = MSG{};
                lpMsg->hwnd = window->handle;
                lpMsg->message = WM_PAINT;
                lpMsg->time = SDL_GetTicks();
                return TRUE;
            }
        }
        // Nothing is due: sleep until the display sends something. Without a display nothing
        // can ever arrive, so the wait would never end.
        if (!VideoUp || SDL_WaitEvent(nullptr) == 0) {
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
    NativeWindow* window = FindWindow(lpMsg->hwnd);
    return window != nullptr ? Send(window, lpMsg->message, lpMsg->wParam, lpMsg->lParam) : 0;
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd != NULL && FindWindow(hWnd) == nullptr) {
        return FALSE;
    }
    Post(hWnd, Msg, wParam, lParam);
    return TRUE;
}

void WINAPI PostQuitMessage(int nExitCode) {
    QuitPosted = true;
    QuitCode = nExitCode;
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM, LPARAM) {
    NativeWindow* window = FindWindow(hWnd);
    if (window == nullptr) {
        return 0;
    }
    switch (Msg) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_PAINT: // painted as it is
        window->invalid = false;
        return 0;
    default:
        return 0;
    }
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    NativeWindow* window = FindWindow(hWnd);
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
    return FindWindow(hWnd) != nullptr ? TRUE : FALSE;
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    const char* caption = lpCaption != nullptr ? lpCaption : "Error";
    const char* text = lpText != nullptr ? lpText : "";
    // Written first, so that the message survives when no box can be shown.
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if ((uType & 0xF) != MB_OK) {
        return 0; // only the OK button is provided
    }
    NativeWindow* owner = FindWindow(hWnd);
    const Uint32 kind = (uType & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    // Modal: returns once the user has dismissed it.
    if (SDL_ShowSimpleMessageBox(kind, caption, text, owner != nullptr ? owner->sdl : nullptr) !=
        0) {
        return 0;
    }
    return IDOK;
}

} // extern "C"

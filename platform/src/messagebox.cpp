// MessageBoxA: a modal box through SDL, with the text also written to standard error.
#include <windows.h>

#include <SDL.h>

#include <cstdio>

#include "window.h"

extern "C" int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    const char* caption = lpCaption != nullptr ? lpCaption : "Error";
    const char* text = lpText != nullptr ? lpText : "";
    // Written first, so that the message survives when no box can be shown.
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if ((uType & 0xF) != MB_OK) {
        return 0; // only the OK button is provided
    }
    platform::WindowRecord* owner = platform::LiveWindow(hWnd);
    const Uint32 kind = (uType & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    // Modal: returns once the user has dismissed it.
    if (SDL_ShowSimpleMessageBox(kind, caption, text, owner != nullptr ? owner->sdl : nullptr) !=
        0) {
        return 0;
    }
    return IDOK;
}

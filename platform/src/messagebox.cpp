// MessageBoxA: a modal box through SDL, with the text, and the platform's reason for the
// failure being reported, also written to standard error.
//
// On X11 SDL shows the box from a child process of its own (a fork that draws the box and
// reports the button). A signal that ends the program would leave that child and its box on
// the screen; so every child forked while a box is being shown is ended by the kernel when the
// program ends.
#include <windows.h>

#include <SDL.h>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

#include "reason.h"
#include "window.h"

namespace {

bool ShowingBox = false;
pid_t BoxOwner = 0;

// In a child forked while the box is shown: it dies with the thread that shows the box. Should
// the program have died before this took effect, the child ends at once.
void TieChildToProgram() {
    if (ShowingBox) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != BoxOwner) {
            _exit(1);
        }
    }
}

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
    static const bool tied = pthread_atfork(nullptr, nullptr, TieChildToProgram) == 0;
    platform::WindowRecord* owner = platform::LiveWindow(hWnd);
    const Uint32 kind = (uType & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    // Modal: returns once the user has dismissed it.
    ShowingBox = tied;
    BoxOwner = getpid();
    const int shown =
        SDL_ShowSimpleMessageBox(kind, caption, text, owner != nullptr ? owner->sdl : nullptr);
    ShowingBox = false;
    return shown == 0 ? IDOK : 0;
}

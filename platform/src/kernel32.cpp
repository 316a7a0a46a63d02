// The two kernel32 calls: the program's module handle and the end of the process. Also what
// the process needs from the start to behave as on the platform: standard streams that cannot
// hurt it and the writer that keeps to them, and the reason of the last failed start-up step.
#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "reason.h"
#include "standard_error.h"

namespace {
// Only the program's own module exists; its handle need only be distinct and non-null.
struct {
    int unused;
} ModuleToken;

std::string FailureReason;

// Runs before every library's initialisation, so before anything opens a file or a
// connection:
// - Descriptors 0, 1 and 2 are open, to /dev/null where they were closed. Otherwise the first
//   file or display connection would become "standard error", and a library's warning would
//   be written into it.
// - Standard error on a pipe gets its own non-blocking open file description of the same pipe:
//   a full pipe then loses a message rather than stopping the program, and nobody else who
//   shares the pipe notices.
// - A write to a pipe nobody reads fails instead of killing the process, as on the platform,
//   which has no such signal.
void PrepareStandardStreams(int, char**, char**) {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
        }
    }
    struct stat status {};
    if (fstat(2, &status) == 0 && S_ISFIFO(status.st_mode)) {
        // Fails (ENXIO) when the pipe has no reader any more; then writes fail with EPIPE.
        const int own = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (own >= 0) {
            dup2(own, 2);
            close(own);
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
}

[[gnu::section(".preinit_array"),
  gnu::used]] void (*const PrepareStandardStreamsAtStart)(int, char**,
                                                          char**) = PrepareStandardStreams;

} // namespace

namespace platform {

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
        // Non-blocking on a pipe (see above): full for now.
        pollfd writable{STDERR_FILENO, POLLOUT, 0};
        if (n < 0 && errno == EAGAIN && poll(&writable, 1, 100) == 1) {
            continue;
        }
        return;
    }
}

void SetFailureReason(std::string reason) {
    FailureReason = std::move(reason);
}

std::string TakeFailureReason() {
    std::string reason;
    reason.swap(FailureReason);
    return reason;
}

} // namespace platform

extern "C" {

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
    return lpModuleName == nullptr ? reinterpret_cast<HMODULE>(&ModuleToken) : NULL;
}

void WINAPI ExitProcess(UINT uExitCode) {
    // Like the platform's, this takes nothing down in order: the windows, the contexts and the
    // display connection go with the process. (Tearing SDL down here would also unload the
    // OpenGL driver before a leak checker could tell its allocations from ours.)
    std::fflush(nullptr);
    std::exit(static_cast<int>(uExitCode));
}

} // extern "C"

// The two kernel32 calls: the program's module handle and the end of the process.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {
// Only the program's own module exists; its handle need only be distinct and non-null.
struct {
    int unused;
} ModuleToken;
} // namespace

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

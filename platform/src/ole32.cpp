// COM start and end. Nothing here needs COM's machinery: the Direct3D objects are made by
// Direct3DCreate8, not by class factories, so only the balance of the calls is kept.
#include <windows.h>

namespace {
int InitCount = 0;
} // namespace

extern "C" {

HRESULT WINAPI CoInitialize(LPVOID) {
    return InitCount++ == 0 ? S_OK : S_FALSE; // S_FALSE: already initialised on this thread
}

void WINAPI CoUninitialize(void) {
    if (InitCount > 0) {
        --InitCount;
    }
}

} // extern "C"

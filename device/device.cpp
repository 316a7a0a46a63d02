/*
 * Brings up a Direct3D 8 device in stages, each feeding the next: the display mode gives the back
 * buffer format, that format decides which depth formats are tried, and the resulting parameters
 * go to CreateDevice. The globals carry this state between set-up, teardown and the rest of the
 * program. A failed stage returns at once and leaves earlier stages in place, so ShutdownDirect3D
 * is still needed after a 0 to release them and balance COM.
 */
#include "device.h"

#include "device_text.h"

IDirect3D8* Direct3D = NULL;
IDirect3DDevice8* Device = NULL;
D3DDISPLAYMODE DisplayMode;
D3DPRESENT_PARAMETERS PresentParams;

static RECT ClientRect;

// Depth formats in order of preference.
static const D3DFORMAT DepthCandidates[] = {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D16};

// Returns 0, InitDirect3D's failure value, so a failing stage can report and leave in one
// statement.
static int Fail(const char* text) {
    MessageBoxA(NULL, text, ErrorCaptionText, MB_OK);
    return 0;
}

// Used for full screen only. An unlisted depth is not rejected here: 8 gives D3DFMT_UNKNOWN, which
// goes on into the back buffer format and the depth checks.
static D3DFORMAT FormatForBits(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 15:
        return D3DFMT_X1R5G5B5;
    case 16:
        return D3DFMT_R5G6B5;
    case 24:
        return D3DFMT_X8R8G8B8;
    case 32:
        return D3DFMT_A8R8G8B8;
    default:
        return D3DFMT_UNKNOWN; // 8 bits and anything unlisted
    }
}

int InitDirect3D(HWND window, int width, int height, int bitsPerPixel, BOOL fullScreen) {
    CoInitialize(NULL);

    Direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    if (Direct3D == NULL) {
        return Fail(NoInterfaceText);
    }

    DisplayMode = {};
    if (fullScreen) {
        DisplayMode.Width = static_cast<UINT>(width);
        DisplayMode.Height = static_cast<UINT>(height);
        DisplayMode.RefreshRate = 0;
        DisplayMode.Format = FormatForBits(bitsPerPixel);
    } else if (FAILED(Direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &DisplayMode))) {
        return Fail(NoDisplayModeText);
    }

    // Zeroing first clears values left by an earlier call; fields not set below, such as the
    // multisample type, stay zero.
    PresentParams = {};
    PresentParams.BackBufferFormat = DisplayMode.Format;
    PresentParams.BackBufferCount = 1;
    PresentParams.hDeviceWindow = window;
    if (!fullScreen) {
        PresentParams.Windowed = TRUE;
        GetClientRect(window, &ClientRect);
        PresentParams.BackBufferWidth = static_cast<UINT>(ClientRect.right - ClientRect.left);
        PresentParams.BackBufferHeight = static_cast<UINT>(ClientRect.bottom - ClientRect.top);
    } else {
        PresentParams.Windowed = FALSE;
        PresentParams.BackBufferWidth = DisplayMode.Width;
        PresentParams.BackBufferHeight = DisplayMode.Height;
    }
    // This swap effect allows only one back buffer, which ties it to the BackBufferCount of 1
    // above.
    PresentParams.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
    PresentParams.EnableAutoDepthStencil = FALSE;

    // Only an exact D3D_OK accepts a format; without one the device has no depth buffer.
    for (D3DFORMAT candidate : DepthCandidates) {
        if (Direct3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, DisplayMode.Format,
                                        D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                        candidate) == D3D_OK) {
            PresentParams.AutoDepthStencilFormat = candidate;
            PresentParams.EnableAutoDepthStencil = TRUE;
            break;
        }
    }

    HRESULT result =
        Direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                               D3DCREATE_HARDWARE_VERTEXPROCESSING, &PresentParams, &Device);
    // A HAL device without hardware vertex processing fails the first attempt, so the same
    // parameters are tried again with vertices processed on the CPU.
    if (FAILED(result)) {
        result =
            Direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                   D3DCREATE_SOFTWARE_VERTEXPROCESSING, &PresentParams, &Device);
        if (FAILED(result)) {
            return Fail(NoDeviceText);
        }
    }
    if (Device == NULL) {
        return Fail(NullDeviceText);
    }
    return 1;
}

void ShutdownDirect3D() {
    if (Device != NULL) {
        Device->Release();
        Device = NULL;
    }
    if (Direct3D != NULL) {
        Direct3D->Release();
        Direct3D = NULL;
    }
    // Runs even when both pointers are null, so call this once for each InitDirect3D, failed or
    // not.
    CoUninitialize();
}

void ResetDeviceState() {
    Direct3D = NULL;
    Device = NULL;
    DisplayMode = {};
    PresentParams = {};
    ClientRect = {};
}

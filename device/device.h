// Direct3D 8 device setup and teardown on the main window.
#pragma once

#include <windows.h>
#include <d3d8.h>

extern IDirect3D8* Direct3D;                // null until created, null again after release
extern IDirect3DDevice8* Device;            // null until created, null again after release
extern D3DDISPLAYMODE DisplayMode;          // the mode the back buffer follows
extern D3DPRESENT_PARAMETERS PresentParams; // the parameters handed to CreateDevice

// Starts COM, creates the Direct3D object and a HAL device on window. Windowed (fullScreen
// zero): the back buffer takes the window's client size and the desktop's format, and width,
// height and bitsPerPixel are ignored. Returns 1 when Device is ready, or 0 after the failure
// has been shown in a message box; nothing created before the failure is released.
int InitDirect3D(HWND window, int width, int height, int bitsPerPixel, BOOL fullScreen);

// Releases the device, then the Direct3D object, setting each to null, and ends COM. Safe when
// either was never created.
void ShutdownDirect3D();

// Puts this module's state back as it is before InitDirect3D (both pointers null, mode and
// parameters zero) without releasing anything: for starting over within one process.
void ResetDeviceState();

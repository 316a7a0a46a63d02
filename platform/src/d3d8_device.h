// How the Direct3D object makes its devices.
#pragma once

#include <d3d8.h>

#include "swap_chain.h"
#include "window.h"

namespace platform {

// Makes the device for IDirect3D8::CreateDevice once the arguments have been checked; the device
// takes a reference on owner and a use of the window.
HRESULT MakeDevice(IDirect3D8* owner, WindowRecord* window, const D3DPRESENT_PARAMETERS& parameters,
                   UINT refreshRate, IDirect3DDevice8** device);

// What a device the stand-in made has done with its frames so far; false for any other.
bool CountsOf(IDirect3DDevice8* device, PresentCounts* counts);

} // namespace platform

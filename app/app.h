// The application: process entry, main window, message loop, scene and frame.
#pragma once

#include <windows.h>

#include <cstdint>
#include <type_traits>

#include "math/matrix.h"

// One vertex of the flexible vertex format D3DFVF_XYZ | D3DFVF_DIFFUSE.
struct ColoredVertex {
    float x;
    float y;
    float z;
    std::uint32_t diffuse; // D3DCOLOR: alpha, red, green, blue from the top byte down
};
static_assert(sizeof(ColoredVertex) == 16);
static_assert(std::is_standard_layout_v<ColoredVertex>);

// The vertex format of ColoredVertex: D3DFVF_XYZ | D3DFVF_DIFFUSE.
inline constexpr unsigned long ColoredVertexFormat = 0x42;

extern HWND MainWindow;
extern Matrix4 WorldMatrix;
extern Matrix4 ProjectionMatrix;
extern const ColoredVertex TriangleVertices[3];

// Entry from the C runtime's own start-up (main or WinMain). Never returns.
[[noreturn]] void AppEntry();
// Registers the class, creates the window, sets up the scene and runs the message loop.
// Only instance is used. Never returns: the process exits with the quit code.
[[noreturn]] void AppMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                          int showCommand);
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Creates the device and sets the render states and transforms. Returns only on success;
// after a failure the user has seen the message and the process exits with code 1.
void InitScene();
// Draws and presents one frame.
void RenderFrame();

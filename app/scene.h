// The scene: one triangle under a fixed world and projection transform, and the frame that
// draws it.
#pragma once

#include <windows.h>
#include <d3d8.h>

#include <cstdint>
#include <type_traits>

#include "matrix.h"

// One vertex of the flexible vertex format ColoredVertexFormat.
struct ColoredVertex {
    float x;
    float y;
    float z;
    std::uint32_t diffuse; // D3DCOLOR: alpha, red, green, blue from the top byte down
};
static_assert(sizeof(ColoredVertex) == 16);
static_assert(std::is_standard_layout_v<ColoredVertex>);

// The vertex format of ColoredVertex: a position followed by a diffuse colour.
inline constexpr DWORD ColoredVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE;

extern quorvel::math::Matrix4 WorldMatrix;
extern quorvel::math::Matrix4 ProjectionMatrix;
extern const ColoredVertex TriangleVertices[3];

// Creates the device and sets the render states and transforms. Returns only on success;
// after a failure the user has seen the message and the process exits with code 1.
void InitScene();
// Draws and presents one frame.
void RenderFrame();
// Puts the matrices back to their state before InitScene: for starting over within one process.
void ResetSceneState();

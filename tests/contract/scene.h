// The program's scene as the suite draws it: its vertex layout and triangle, its world and
// projection matrices, and the depth formats it probes, in order.
#pragma once

#include <windows.h>
#include <d3d8.h>

namespace contract {

struct ColoredVertex {
    float x, y, z;
    DWORD diffuse;
};

inline constexpr ColoredVertex Triangle[3] = {{0.0f, 0.7f, 0.0f, 0xFFFF0000},
                                              {-0.7f, -0.7f, 0.0f, 0xFF00FF00},
                                              {0.7f, -0.7f, 0.0f, 0xFF0000FF}};

// A matrix from its rows.
inline D3DMATRIX Matrix(const float (&rows)[4][4]) {
    D3DMATRIX matrix;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            matrix.m[row][column] = rows[row][column];
        }
    }
    return matrix;
}

inline const D3DMATRIX World = Matrix({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1.5f, 1}});
inline const D3DMATRIX Projection = Matrix(
    {{0.866028f, 0, 0, 0}, {0, 1.154704f, 0, 0}, {0, 0, -1.010101f, -1}, {0, 0, -1.010101f, 0}});

inline constexpr D3DFORMAT DepthCandidates[] = {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D16};

} // namespace contract

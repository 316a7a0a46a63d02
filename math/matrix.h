// 4x4 matrix builders in the row-vector convention of Direct3D's fixed-function pipeline.
//
// A point is a row vector multiplied on the left of the matrix (p' = p * M), so translation sits
// in the fourth row and the product a * b applies a first, then b. Angles are in radians.
//
// Every builder takes its output first, writes all sixteen elements of it (nothing of the old
// contents survives) and returns the output pointer. None of them checks its input: degenerate
// arguments give IEEE infinities or NaNs, never an error.
//
// The perspective builders are NOT the textbook projection: they put twice the near distance
// divided by the scale on the diagonal (m11 = 2*zn / xScale, m22 = 2*zn / yScale, where
// yScale = cot(fovY / 2) and xScale = yScale / aspect), so that m11 / m22 == aspect. A caller
// that wants a square-pixel image of a W x H target passes aspect = H / W (0.75 for 640 x 480).
//
// Threads: every operation here and in vector.h works on its arguments and its own locals only
// (the one state shared between calls is the library's choice of kernel for the sine and cosine,
// made once and read atomically), so any number of threads may call any of them at the same
// time. A call's output must not be written or read by another thread while the call runs; its
// inputs must not be written.
//
// The same bits everywhere: every operation here and in vector.h gives the same bits for the
// same inputs on every supported target and processor, whatever flags the library or its user
// is built with. The sine and cosine that the rotations and the perspective builders take (from
// one combined evaluation) are the correctly rounded floats for every finite angle, however
// large; infinite and NaN angles give NaN, sin(-0) = -0 and cos(0) = 1. What this covers and
// excludes (a NaN's sign and payload; a floating-point environment other than the default, which
// a program linked with -ffast-math sets; which compiler options the library's own sources
// refuse or override), and how it is checked: math/README.md in the Quorvel sources.
//
// The installed headers are plain C++11 and compute nothing inline: everything is in the
// namespace quorvel::math, and a user's translation unit may be built with any flags.
#pragma once

#include <cstddef>
#include <type_traits>

// The library's version: major, minor and patch, and all three as one number for #if
// (10000 * major + 100 * minor + patch).
#define QUORVEL_MATH_VERSION_MAJOR 1
#define QUORVEL_MATH_VERSION_MINOR 0
#define QUORVEL_MATH_VERSION_PATCH 0
#define QUORVEL_MATH_VERSION                                                                       \
    (QUORVEL_MATH_VERSION_MAJOR * 10000 + QUORVEL_MATH_VERSION_MINOR * 100 +                       \
     QUORVEL_MATH_VERSION_PATCH)

namespace quorvel {
namespace math {

// Sixteen 32-bit floats in rows, m11 m12 m13 m14 m21 ... m44: element mRC (row R, column C,
// both 1 to 4) lies at index (R - 1) * 4 + (C - 1). This is the memory layout of D3DMATRIX, so a
// Matrix4 is handed to the device as it lies.
struct Matrix4 {
    float m[16]; // m11 m12 m13 m14 m21 ... m44: row R, column C at index (R-1)*4 + (C-1)
};

static_assert(sizeof(float) == 4, "the math library needs 32-bit floats");
static_assert(sizeof(Matrix4) == 64, "Matrix4 is sixteen contiguous floats");
static_assert(offsetof(Matrix4, m) == 0, "m11 starts the matrix");
static_assert(sizeof(Matrix4::m) / sizeof(float) == 16, "m11 .. m44 at indices 0 .. 15");
static_assert(std::is_standard_layout<Matrix4>::value,
              "Matrix4 is handed to the device as it lies");
static_assert(std::is_trivially_copyable<Matrix4>::value, "Matrix4 is copied as plain bytes");

// Translation by (x, y, z): identity with m41 = x, m42 = y, m43 = z (row vectors).
Matrix4* MatrixTranslation(Matrix4* out, float x, float y, float z);

// Rotation by angle radians about the x axis (row vectors: m23 = sin, m32 = -sin).
// Any finite angle, however large, is taken exactly; NaN or infinite angles give NaN elements.
Matrix4* MatrixRotationX(Matrix4* out, float angle);

// Rotation by angle radians about the y axis (row vectors: m31 = sin, m13 = -sin).
// Any finite angle, however large, is taken exactly; NaN or infinite angles give NaN elements.
Matrix4* MatrixRotationY(Matrix4* out, float angle);

// Rotation by angle radians about the z axis (row vectors: m12 = sin, m21 = -sin).
// Any finite angle, however large, is taken exactly; NaN or infinite angles give NaN elements.
Matrix4* MatrixRotationZ(Matrix4* out, float angle);

// Product out = a * b (row vectors: transforming by the result applies a first, then b). Each
// element is a_r1*b_1c + a_r2*b_2c + a_r3*b_3c + a_r4*b_4c summed left to right. The whole
// product is finished before out is written, so out may be a or b. Returns out. No check for
// non-finite input.
Matrix4* MatrixMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b);

// Left-handed perspective, fovY in radians, depth 0 at zn to 1 at zf, m34 = 1, m44 = 0.
// Not the textbook form: m11 = 2*zn / xScale, m22 = 2*zn / yScale (see the top of this file);
// m33 = zf / (zf - zn), m43 = zf*zn / (zn - zf). No guard: zn == zf, fovY == 0 or aspect == 0
// give non-finite or zero elements.
Matrix4* MatrixPerspectiveFovLH(Matrix4* out, float fovY, float aspect, float zn, float zf);

// Right-handed perspective, fovY in radians, looking down -z, m34 = -1, m44 = 0.
// Not the textbook form: m11 = 2*zn / xScale, m22 = 2*zn / yScale (see the top of this file);
// m33 = zf / (zn - zf), m43 = zf*zn / (zn - zf). No guard: zn == zf, fovY == 0 or aspect == 0
// give non-finite or zero elements.
Matrix4* MatrixPerspectiveFovRH(Matrix4* out, float fovY, float aspect, float zn, float zf);

} // namespace math
} // namespace quorvel

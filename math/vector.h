// Three-component vector operations and look-at view matrices, in the same row-vector convention
// as math/matrix.h (which also says what holds for threads and for the bits of every result).
//
// Operations with an output take it first and return it; every one of them reads its inputs
// before storing, so out may be the same vector as any input. None of them checks its input: a
// zero-length vector or a degenerate view gives IEEE infinities or NaNs, never an error.
#pragma once

#include "matrix.h"

#include <cstddef>
#include <type_traits>

namespace quorvel {
namespace math {

// Three 32-bit floats x, y, z: the layout of D3DVECTOR.
struct Vector3 {
    float x;
    float y;
    float z;
};

static_assert(sizeof(Vector3) == 12, "Vector3 is three contiguous floats");
static_assert(offsetof(Vector3, x) == 0 && offsetof(Vector3, y) == 4 && offsetof(Vector3, z) == 8,
              "Vector3 holds x, y, z in that order");
static_assert(std::is_standard_layout<Vector3>::value, "Vector3 has the layout of D3DVECTOR");
static_assert(std::is_trivially_copyable<Vector3>::value, "Vector3 is copied as plain bytes");

// out = a + b, component by component. out may be a or b.
Vector3* Vec3Add(Vector3* out, const Vector3* a, const Vector3* b);

// out = a - b, component by component. out may be a or b.
Vector3* Vec3Subtract(Vector3* out, const Vector3* a, const Vector3* b);

// out = a x b (right-hand rule in a right-handed frame: x cross y = z). All three components are
// computed before any is stored, so out may be a or b.
Vector3* Vec3Cross(Vector3* out, const Vector3* a, const Vector3* b);

// The dot product, summed as (a.z*b.z + a.y*b.y) + a.x*b.x.
float Vec3Dot(const Vector3* a, const Vector3* b);

// out = v / |v|, with |v| = sqrt((x*x + y*y) + z*z). out may be v. No guard: a zero vector gives
// non-finite components.
Vector3* Vec3Normalize(Vector3* out, const Vector3* v);

// Left-handed view matrix (row vectors) for an eye at eye looking at at, up roughly upwards: the
// eye maps to the origin and at onto +z. No guard: eye == at or up parallel to the viewing
// direction give non-finite elements.
Matrix4* MatrixLookAtLH(Matrix4* out, const Vector3* eye, const Vector3* at, const Vector3* up);

// Right-handed view matrix (row vectors) for an eye at eye looking at at, up roughly upwards: the
// eye maps to the origin and at onto -z. No guard: eye == at or up parallel to the viewing
// direction give non-finite elements.
Matrix4* MatrixLookAtRH(Matrix4* out, const Vector3* eye, const Vector3* at, const Vector3* up);

} // namespace math
} // namespace quorvel

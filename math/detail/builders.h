// The builders that take a sine and cosine (the rotations and the perspective projections),
// written once on a kernel's Ops (see sincos.h): matrix.cpp compiles them with SeparateOps,
// matrix_fma.cpp with FusedOps. Internal to the library, with internal linkage like sincos.h.
//
// Each builder forms the four rows of its matrix in registers and stores each with one store:
// the rows are the documented elements (all sixteen zero, then the ones, the cosines, the sine
// and its negation), only not written one element at a time.
#pragma once

#include "../matrix.h"
#include "sincos.h"

#include <cstdint>
#include <cstring>

namespace quorvel {
namespace math {
namespace detail {
namespace {

// One row of a matrix as four float lanes, and back.
inline FloatLanes LoadRow(const Matrix4* m, int row) {
    FloatLanes elements;
    std::memcpy(&elements, m->m + 4 * row, sizeof elements);
    return elements;
}

inline void StoreRow(Matrix4* out, int row, FloatLanes elements) {
    std::memcpy(out->m + 4 * row, &elements, sizeof elements);
}

constexpr FloatLanes Row1000 = {1.0f, 0.0f, 0.0f, 0.0f};
constexpr FloatLanes Row0100 = {0.0f, 1.0f, 0.0f, 0.0f};
constexpr FloatLanes Row0010 = {0.0f, 0.0f, 1.0f, 0.0f};
constexpr FloatLanes Row0001 = {0.0f, 0.0f, 0.0f, 1.0f};

// The rotations from cosSin = (c, s, 0, 0), as CosSin gives them: each row is cosSin, or cosSin
// with the sine's sign flipped (-s as the negation gives it), with its lanes rearranged; lane 2
// gives a zero.
inline FloatLanes SineNegated(FloatLanes cosSin) {
    typedef std::uint32_t Words __attribute__((vector_size(16)));
    return reinterpret_cast<FloatLanes>(reinterpret_cast<Words>(cosSin) ^
                                        Words{0u, 0x80000000u, 0u, 0u});
}

// m11 = m44 = 1, m22 = m33 = c, m23 = s, m32 = -s.
inline Matrix4* FillRotationX(Matrix4* out, FloatLanes cosSin) {
    const FloatLanes flipped = SineNegated(cosSin);
    StoreRow(out, 0, Row1000);
    StoreRow(out, 1, __builtin_shufflevector(cosSin, cosSin, 2, 0, 1, 2));   // 0 c s 0
    StoreRow(out, 2, __builtin_shufflevector(flipped, flipped, 2, 1, 0, 2)); // 0 -s c 0
    StoreRow(out, 3, Row0001);
    return out;
}

// m22 = m44 = 1, m11 = m33 = c, m31 = s, m13 = -s.
inline Matrix4* FillRotationY(Matrix4* out, FloatLanes cosSin) {
    const FloatLanes flipped = SineNegated(cosSin);
    StoreRow(out, 0, __builtin_shufflevector(flipped, flipped, 0, 2, 1, 2)); // c 0 -s 0
    StoreRow(out, 1, Row0100);
    StoreRow(out, 2, __builtin_shufflevector(cosSin, cosSin, 1, 2, 0, 2)); // s 0 c 0
    StoreRow(out, 3, Row0001);
    return out;
}

// m33 = m44 = 1, m11 = m22 = c, m12 = s, m21 = -s.
inline Matrix4* FillRotationZ(Matrix4* out, FloatLanes cosSin) {
    const FloatLanes flipped = SineNegated(cosSin);
    StoreRow(out, 0, cosSin);                                                // c s 0 0
    StoreRow(out, 1, __builtin_shufflevector(flipped, flipped, 1, 0, 2, 2)); // -s c 0 0
    StoreRow(out, 2, Row0010);
    StoreRow(out, 3, Row0001);
    return out;
}

using Fill = Matrix4* (*)(Matrix4*, FloatLanes);

template <class Ops, Fill Place>
[[gnu::noinline]] Matrix4* HugeRotation(Matrix4* out, float angle, std::uint32_t bits) {
    return Place(out, CosSinHuge<Ops>(angle, bits));
}

// A rotation from CosSin's paths, taken apart so that the path of huge angles, which calls out,
// is a tail call of its own: the paths of smaller angles then need no stack frame.
template <class Ops, Fill Place>
inline Matrix4* Rotation(Matrix4* out, float angle) {
    const std::uint32_t bits = BitsOf(angle);
    if ((bits & 0x7fffffffu) < HugeBits) [[likely]] {
        return Place(out, CosSinBelowHuge<Ops>(angle, bits));
    }
    return HugeRotation<Ops, Place>(out, angle, bits);
}

// Half of the field of view is taken with this stored 32-bit factor.
constexpr float HalfAngleFactor = 0.5f;

// Both perspective builders, which differ only in m33 and m34.
template <class Ops>
inline Matrix4* Perspective(Matrix4* out, float fovY, float aspect, float zn, float zf,
                            bool leftHanded) {
    // Half a field of view is nearly always below pi/4.
    const FloatLanes cosSin = CosSinMostlySmall<Ops>(fovY * HalfAngleFactor);
    const float yScale = cosSin[0] / cosSin[1];
    const float xScale = yScale / aspect;
    const float m11 = (zn + zn) / xScale;
    const float m22 = (zn + zn) / yScale;
    const float m33 = leftHanded ? zf / (zf - zn) : zf / (zn - zf);
    const float m43 = zf * zn / (zn - zf);
    // Zero rows first, then the five elements: rows built around a single quotient would take
    // longer to assemble than the stores they save.
    for (int row = 0; row < 4; ++row) {
        StoreRow(out, row, FloatLanes{});
    }
    out->m[0] = m11;
    out->m[5] = m22;
    out->m[10] = m33;
    out->m[11] = leftHanded ? 1.0f : -1.0f; // m34
    out->m[14] = m43;
    return out;
}

} // namespace
} // namespace detail
} // namespace math
} // namespace quorvel

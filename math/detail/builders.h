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

// Both perspective builders, which differ only in m33 and m34. The four quotients are
// independent once the scales are known, and each lane of a vector division is the correctly
// rounded quotient of its own operands: one division gives all four.
template <class Ops>
inline Matrix4* Perspective(Matrix4* out, float fovY, float aspect, float zn, float zf,
                            bool leftHanded) {
    const FloatLanes cosSin = CosSin<Ops>(fovY * HalfAngleFactor);
    const float yScale = cosSin[0] / cosSin[1];
    const float xScale = yScale / aspect;
    const float depth = leftHanded ? zf - zn : zn - zf;
    const FloatLanes quotients =
        FloatLanes{zn + zn, zn + zn, zf, zf * zn} / FloatLanes{xScale, yScale, depth, zn - zf};

    const FloatLanes zero = {};
    StoreRow(out, 0, __builtin_shufflevector(quotients, zero, 0, 4, 4, 4));            // m11
    StoreRow(out, 1, __builtin_shufflevector(quotients, zero, 4, 1, 4, 4));            // m22
    StoreRow(out, 2, FloatLanes{0.0f, 0.0f, quotients[2], leftHanded ? 1.0f : -1.0f}); // m33, m34
    StoreRow(out, 3, __builtin_shufflevector(quotients, zero, 4, 4, 3, 4));            // m43
    return out;
}

} // namespace
} // namespace detail
} // namespace math
} // namespace quorvel

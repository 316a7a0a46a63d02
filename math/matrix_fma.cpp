// The builders that take a sine and cosine, on the kernel with fused multiply-adds: the same
// algorithm as matrix.cpp's (detail/sincos.h), with each product and sum that it names taken in one
// rounding. Compiled for processors with FMA and AVX, whatever the build's flags; matrix.cpp calls
// these only where the processor has both (detail/kernel.h).
#include "detail/scalar.h" // first: it sets how everything after it is compiled

#include "detail/kernel.h"

#if QUORVEL_MATH_FMA_KERNEL

// Every header that the kernel's code uses comes before the switch to FMA and AVX: what they
// define inline is shared with the library's other sources and must not be compiled for an
// instruction set that they do not have. The kernel's own code has internal linkage.
#include "matrix.h"

#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("fma")
#endif

#include "detail/builders.h"

namespace quorvel {
namespace math {
namespace detail {

namespace {

// A product and a sum in one rounding (a * b + c, fused).
struct FusedOps {
    // Below 2^10 every angle takes the reduction, q = 0 included: with fused multiply-adds it
    // costs less than a branch that angles on both sides of pi/4 would mispredict.
    static constexpr bool SmallAnglesApart = false;

    static double MulAdd(double a, double b, double c) { return __builtin_fma(a, b, c); }
    static Lanes MulAdd(Lanes a, Lanes b, Lanes c) {
        return reinterpret_cast<Lanes>(_mm_fmadd_pd(reinterpret_cast<__m128d>(a),
                                                    reinterpret_cast<__m128d>(b),
                                                    reinterpret_cast<__m128d>(c)));
    }
};

} // namespace

Matrix4* FmaRotationX(Matrix4* out, float angle) {
    return Rotation<FusedOps, FillRotationX>(out, angle);
}

Matrix4* FmaRotationY(Matrix4* out, float angle) {
    return Rotation<FusedOps, FillRotationY>(out, angle);
}

Matrix4* FmaRotationZ(Matrix4* out, float angle) {
    return Rotation<FusedOps, FillRotationZ>(out, angle);
}

Matrix4* FmaPerspectiveLH(Matrix4* out, float fovY, float aspect, float zn, float zf) {
    return Perspective<FusedOps>(out, fovY, aspect, zn, zf, true);
}

Matrix4* FmaPerspectiveRH(Matrix4* out, float fovY, float aspect, float zn, float zf) {
    return Perspective<FusedOps>(out, fovY, aspect, zn, zf, false);
}

Matrix4* FmaMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b) {
    // MatrixMultiply's row by row sums (matrix.cpp), two rows of the product at a time in the
    // two halves of an AVX register: the same products and sums, in the same order, in every
    // lane; no multiply-add is fused here.
    const __m256 b1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(b->m)); // each half
    const __m256 b2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(b->m + 4));
    const __m256 b3 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(b->m + 8));
    const __m256 b4 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(b->m + 12));
    __m256 product[2];
    for (int half = 0; half < 2; ++half) {
        const __m256 ar = _mm256_loadu_ps(a->m + 8 * half); // rows 2 half + 1 and 2 half + 2
        const __m256 sum12 = _mm256_add_ps(_mm256_mul_ps(_mm256_permute_ps(ar, 0x00), b1),
                                           _mm256_mul_ps(_mm256_permute_ps(ar, 0x55), b2));
        const __m256 sum123 = _mm256_add_ps(sum12, _mm256_mul_ps(_mm256_permute_ps(ar, 0xaa), b3));
        product[half] = _mm256_add_ps(sum123, _mm256_mul_ps(_mm256_permute_ps(ar, 0xff), b4));
    }
    _mm256_storeu_ps(out->m, product[0]);
    _mm256_storeu_ps(out->m + 8, product[1]);
    return out;
}

} // namespace detail
} // namespace math
} // namespace quorvel

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif // QUORVEL_MATH_FMA_KERNEL

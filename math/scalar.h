// Scalar helpers shared by the matrix and vector sources; not part of the library's interface.
//
// Everything here is plain IEEE arithmetic: +, -, * and / in double or float, rounded to nearest,
// with no library call. The library is compiled without contraction into fused multiply-adds and
// with SSE2 arithmetic on 32-bit x86 (see math/CMakeLists.txt), so every target computes these
// helpers, and so every operation of the library, to the same bits.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

namespace quorvel_math_detail {

// sin r and cos r for |r| <= 0.79 (a little beyond pi/4): sin r = r * (1 + z * S(z)) and
// cos r = 1 + z * C(z) with z = r^2, near-minimax polynomials whose relative error is below 2^-41.
// The form keeps the sign of a zero r and makes cos 0 exactly 1. S and C take the same steps, so
// where the compiler has vectors they go as the two lanes of one: the same operations on each
// lane, the same bits, half the instructions.
inline void SinCosKernel(double r, double* s, double* c) {
    const double z = r * r;
    const double z2 = z * z;
#if defined(__GNUC__) && defined(__SSE2__)
    typedef double Lanes __attribute__((vector_size(16)));
    const Lanes c0 = {-0x1.555555555512fp-3, -0x1.fffffffffe511p-2};
    const Lanes c1 = {0x1.1111110fc4adbp-7, 0x1.555555511e4c0p-5};
    const Lanes c2 = {-0x1.a019fd7697c8bp-13, -0x1.6c16baaa845f7p-10};
    const Lanes c3 = {0x1.71d98e6ac6d3dp-19, 0x1.a0126c29f99bbp-16};
    const Lanes c4 = {-0x1.aa1ba9d2aaf71p-26, -0x1.246a986b5af89p-22};
    const Lanes poly = (c0 + z * c1) + z2 * ((c2 + z * c3) + z2 * c4);
    const Lanes sum = 1.0 + z * poly;
    *s = r * sum[0];
    *c = sum[1];
#else
    const double sinPoly =
        (-0x1.555555555512fp-3 + z * 0x1.1111110fc4adbp-7) +
        z2 * ((-0x1.a019fd7697c8bp-13 + z * 0x1.71d98e6ac6d3dp-19) + z2 * -0x1.aa1ba9d2aaf71p-26);
    const double cosPoly =
        (-0x1.fffffffffe511p-2 + z * 0x1.555555511e4c0p-5) +
        z2 * ((-0x1.6c16baaa845f7p-10 + z * 0x1.a0126c29f99bbp-16) + z2 * -0x1.246a986b5af89p-22);
    *s = r * (1.0 + z * sinPoly);
    *c = 1.0 + z * cosPoly;
#endif
}

struct SinCosPair {
    float s;
    float c;
};

// Angles beyond pi/4, infinities and NaN: SinCos below for angles that need a reduction.
// Defined in sincos.cpp. The pair comes back in registers, so the common path that does not
// call it needs no stack frame.
SinCosPair SinCosReduced(float angle, std::uint32_t bits);

// Sine and cosine of one angle from a single combined evaluation, both within one unit in the
// last place of the correctly rounded value for every finite float (in practice correctly
// rounded but for rare results whose exact value lies very near halfway between two floats).
// Infinities and NaN give NaN; sin(-0) is -0 and cos(0) is exactly 1. Angles within pi/4 of 0,
// the common case, take the polynomials directly.
inline void SinCos(float angle, float* s, float* c) {
    constexpr std::uint32_t QuarterPiBits = 0x3f490fdb; // the float just above pi/4
    std::uint32_t bits;
    std::memcpy(&bits, &angle, sizeof bits);
    if ((bits & 0x7fffffffu) < QuarterPiBits) [[likely]] {
        double sinR;
        double cosR;
        SinCosKernel(angle, &sinR, &cosR);
        *s = static_cast<float>(sinR);
        *c = static_cast<float>(cosR);
        return;
    }
    const SinCosPair reduced = SinCosReduced(angle, bits);
    *s = reduced.s;
    *c = reduced.c;
}

// Rounds v to a 32-bit float. Where the compiler keeps float intermediates wider (x87 code),
// passing the value through memory is the one reliable way to drop the excess precision.
inline float RoundToFloat(float v) {
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
    volatile float stored = v;
    return stored;
#else
    return v;
#endif
}

} // namespace quorvel_math_detail

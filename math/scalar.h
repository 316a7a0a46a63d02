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
// lane, the same bits, half the instructions. The coefficients are the output of
// tools/sincos_coefficients.py.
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

// sin(q * pi/2 + r) and cos(q * pi/2 + r) from sin r and cos r, for the quadrant q = 0, 1, 2, 3:
// (sin r, cos r), (cos r, -sin r), (-sin r, -cos r), (-cos r, sin r).
inline void PlaceInQuadrant(double sinR, double cosR, unsigned quadrant, float* s, float* c) {
    const double sinBase = (quadrant & 1u) ? cosR : sinR;
    const double cosBase = (quadrant & 1u) ? sinR : cosR;
    *s = static_cast<float>((quadrant & 2u) ? -sinBase : sinBase);
    *c = static_cast<float>(((quadrant + 1u) & 2u) ? -cosBase : cosBase);
}

struct SinCosPair {
    float s;
    float c;
};

// Angles of magnitude 2^27 and more, infinities and NaN: defined in sincos.cpp. The pair comes
// back in registers, so that the paths of SinCos that do not call it need no stack frame.
SinCosPair SinCosHuge(float angle, std::uint32_t bits);

// Sine and cosine of one angle from a single combined evaluation, both within one unit in the
// last place of the correctly rounded value for every finite float (in practice correctly
// rounded but for rare results whose exact value lies very near halfway between two floats).
// Infinities and NaN give NaN; sin(-0) is -0 and cos(0) is exactly 1.
//
// Angles within pi/4 of 0 take the polynomials directly. Others are reduced to
// r = angle - q * pi/2 with |r| <= pi/4 (a hair more where angle * 2/pi, itself rounded, falls
// on the other side of a half), and sin r and cos r are placed by the quadrant q. Below 2^27,
// q times pi/2 is subtracted in three parts, the first two short enough that their products with q
// are exact, so that the leading subtraction is exact as well (its operands are within a factor of
// two of each other) and the rest is off by about 2^-53 of r; beyond that SinCosHuge reduces from
// the digits of 2/pi.
inline void SinCos(float angle, float* s, float* c) {
    constexpr std::uint32_t QuarterPiBits = 0x3f490fdb; // the float just above pi/4
    constexpr std::uint32_t HugeBits = 0x4d000000;      // 2^27
    // The first two parts of pi/2 have 25 and 24 significant bits, so q * part is exact for
    // q < 2^27; the third is the rest to double precision.
    constexpr double PiOver2Part1 = 0x1.921fb5p+0;
    constexpr double PiOver2Part2 = 0x1.110b46p-26;
    constexpr double PiOver2Part3 = 0x1.1a62633145c07p-54;
    constexpr double TwoOverPi = 0x1.45f306dc9c883p-1;
    // Adding and subtracting 1.5 * 2^52 rounds a double of magnitude below 2^51 to an integer.
    constexpr double RoundingShift = 0x1.8p52;

    std::uint32_t bits;
    std::memcpy(&bits, &angle, sizeof bits);
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    double sinR;
    double cosR;
    if (magnitude < QuarterPiBits) [[likely]] {
        SinCosKernel(angle, &sinR, &cosR);
        *s = static_cast<float>(sinR);
        *c = static_cast<float>(cosR);
    } else if (magnitude < HugeBits) {
        const double x = angle;
        const double q = (x * TwoOverPi + RoundingShift) - RoundingShift;
        const double r = ((x - q * PiOver2Part1) - q * PiOver2Part2) - q * PiOver2Part3;
        SinCosKernel(r, &sinR, &cosR);
        PlaceInQuadrant(sinR, cosR, static_cast<unsigned>(static_cast<std::int32_t>(q)), s, c);
    } else {
        const SinCosPair pair = SinCosHuge(angle, bits);
        *s = pair.s;
        *c = pair.c;
    }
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

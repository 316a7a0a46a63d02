// The library's sine and cosine, computed together: internal to the library (the matrix
// builders use them), not part of its interface.
//
// One algorithm, compiled into two kernels: every step is written once, on an Ops parameter that
// says how a product and a sum are taken. SeparateOps (here) rounds the product, then the sum:
// plain SSE2, which every x86 processor of the supported targets has. FusedOps (matrix_fma.cpp)
// takes both in one fused multiply-add, on processors that have it. The two kernels round
// differently along the way, but both end in the correctly rounded float, so they give the same
// bits for every angle (the check over every float, bench/sincos_accuracy.cpp, runs each).
//
// Everything here has internal linkage: each source that includes it gets its own copy, compiled
// for that source's instruction set, and no copy compiled for fused multiply-adds can stand in
// for one that a processor without them runs.
#pragma once

#include "scalar.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel {
namespace math {
namespace detail {
namespace {

// Two doubles that go through the same operations side by side: the lanes of one SSE2 register
// on x86, each lane rounded exactly as a scalar would be. The results are floats in the first two
// of four lanes: a whole register, which 32-bit x86 keeps in one where it would move a pair of
// floats through memory.
typedef double Lanes __attribute__((vector_size(16)));
typedef float FloatLanes __attribute__((vector_size(16)));

// The two lanes rounded to float, in the first two float lanes; the other two are zero (in one
// instruction with SSE2).
inline FloatLanes ToFloats(Lanes v) {
#if defined(__SSE2__)
    return reinterpret_cast<FloatLanes>(_mm_cvtpd_ps(reinterpret_cast<__m128d>(v)));
#else
    return FloatLanes{static_cast<float>(v[0]), static_cast<float>(v[1]), 0.0f, 0.0f};
#endif
}

// A product and a sum taken apart: the product rounded, then the sum (a * b + c).
struct SeparateOps {
    // Angles within pi/4 of 0 take the polynomials directly, on a path of their own: without
    // fused multiply-adds the reduction that the path would otherwise share with larger angles
    // costs more than a branch between the two.
    static constexpr bool SmallAnglesApart = true;

    static double MulAdd(double a, double b, double c) { return a * b + c; }
    static Lanes MulAdd(Lanes a, Lanes b, Lanes c) { return a * b + c; }
};

// The sine and cosine polynomials' coefficients, lowest degree first: the output of
// tools/sincos_coefficients.py.
constexpr double SinCoefficients[6] = {
    -0x1.5555555555555p-3, 0x1.1111111110b60p-7,   -0x1.a01a019e70424p-13,
    0x1.71de377d84985p-19, -0x1.ae5ff116c8d06p-26, 0x1.5e01d1798c2b3p-33,
};
constexpr double CosCoefficients[6] = {
    -0x1.ffffffffffffap-2, 0x1.5555555554001p-5,   -0x1.6c16c168f930cp-10,
    0x1.a019fc4c6ed87p-16, -0x1.27e0dd327adbcp-22, 0x1.1bfd9695386eap-29,
};

// The coefficients as the kernel's two lanes: Coefficients[0] has the cosine's first, then the
// sine's (the order of CosSin's result, in which the rotations about x and z store the two side
// by side); Coefficients[1] the other way round.
struct KernelCoefficients {
    Lanes k[6];
    Lanes unused[2]; // a power of two in size: the kernel finds its table with a shift
};

constexpr KernelCoefficients MakeKernelCoefficients(bool swapped) {
    KernelCoefficients t{};
    for (int i = 0; i < 6; ++i) {
        t.k[i] = swapped ? Lanes{SinCoefficients[i], CosCoefficients[i]}
                         : Lanes{CosCoefficients[i], SinCoefficients[i]};
    }
    return t;
}

alignas(16) constexpr KernelCoefficients Coefficients[2] = {MakeKernelCoefficients(false),
                                                            MakeKernelCoefficients(true)};

// The polynomials for |r| <= 0.79 (a little beyond pi/4): cos r = 1 + z * C(z) and
// sin r = r * (1 + z * S(z)) with z = r^2, near-minimax of degree 5 with a relative error below
// 2^-51. Returns factor * (1 + z * P(z)) in each lane, P being C or S as the coefficients put
// them and the factor 1 or r with a sign (see CosSinInQuadrant). The form keeps the sign of a zero
// r and makes cos 0 exactly 1. It is taken as factor + (factor z) * P(z), with P in Estrin's
// order, (k0 + z k1) + z^2 ((k2 + z k3) + z^2 (k4 + z k5)), and the product with the factor
// spread over the terms: every step after z waits for at most two earlier ones. A zero r gives
// +0 for the sine whatever its sign (the zero sum of -0 and +0); CosSinBelowHuge takes a zero
// angle apart.
template <class Ops>
inline Lanes SinCosKernel(double r, Lanes factor, const KernelCoefficients& c) {
    const double z = r * r;
    const double z2 = z * z;
    const Lanes zs = {z, z};
    const Lanes z2s = {z2, z2};
    const Lanes fz = factor * zs;
    const Lanes fz2 = fz * z2s;
    const Lanes low = Ops::MulAdd(zs, c.k[1], c.k[0]);
    const Lanes high =
        Ops::MulAdd(z2s, Ops::MulAdd(zs, c.k[5], c.k[4]), Ops::MulAdd(zs, c.k[3], c.k[2]));
    return Ops::MulAdd(fz2, high, Ops::MulAdd(fz, low, factor));
}

// cos(q * pi/2 + r) and sin(q * pi/2 + r), the sine negated once more for a negative angle
// whose reduction was of its magnitude: (cos r, sin r), (-sin r, cos r), (-cos r, -sin r),
// (sin r, -cos r) for the quadrants q = 0 to 3. Odd quadrants swap the coefficients' lanes, and
// each lane's factor is r or 1 with the lane's sign: factor = r * Rs + Ones. Placing by table
// rather than by branches: the quadrants of a run of angles are as good as random, and a
// mispredicted branch costs more than the whole placement. Where a lane's factor is r, Ones has
// -0 there, which adds nothing to any r, a zero of either sign included.
struct QuadrantFactors {
    Lanes ones;
    Lanes rs;
};

alignas(16) constexpr QuadrantFactors Quadrants[8] = {
    {{1, -0.0}, {0, 1}},  {{-0.0, 1}, {-1, 0}},  {{-1, -0.0}, {0, -1}}, {{-0.0, -1}, {1, 0}},
    {{1, -0.0}, {0, -1}}, {{-0.0, -1}, {-1, 0}}, {{-1, -0.0}, {0, 1}},  {{-0.0, 1}, {1, 0}},
}; // the first four for an angle of at least 0, the second four negated

template <class Ops>
inline FloatLanes CosSinInQuadrant(double r, std::uint32_t quadrant, std::uint32_t negated) {
    const QuadrantFactors& q = Quadrants[(quadrant & 3u) | (negated << 2)];
    const Lanes factor = Ops::MulAdd(Lanes{r, r}, q.rs, q.ones);
    return ToFloats(SinCosKernel<Ops>(r, factor, Coefficients[quadrant & 1u]));
}

// The angles, by magnitude, whose sine or cosine lies so near halfway between two floats (within
// about 2^-53 of the value) that an evaluation in double precision, by either kernel, can land on
// the wrong side of that midpoint: their correctly rounded cosine and sine (of the positive
// angle), as bits. Found by the check over every float (bench/sincos_accuracy.cpp) and confirmed
// at 400 bits; each kernel takes the whole table.
struct RoundingException {
    std::uint32_t magnitude;
    std::uint32_t cosine;
    std::uint32_t sine;
};

constexpr RoundingException RoundingExceptions[] = {
    {0x46199998, 0xbf70090b, 0xbeb1fa5d}, // 9830.3984375: the sine
    {0x55cafb2a, 0x3ddf11f4, 0xbf7e7a17}, // 0x1.95f654p+44: the sine
    {0x5922aa80, 0x3f08aebf, 0xbf587522}, // 0x1.4555p+51: the cosine
    {0x59443c0a, 0x3f425f62, 0x3f269965}, // 0x1.887814p+51: the cosine
    {0x5f18b878, 0x3f7f14bb, 0x3dad60f7}, // 0x1.3170fp+63: the cosine
    {0x6115cb11, 0x3f78142f, 0xbe7cc1e1}, // 0x1.2b9622p+67: the cosine
};

// The lanes, or the tabled values where the angle's magnitude is one of the exceptions between
// low (included) and high (excluded). The bounds are constants, so each path compares with its
// own entries only.
template <std::uint32_t Low, std::uint32_t High>
inline FloatLanes Rounded(FloatLanes cosSin, std::uint32_t bits) {
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    for (const RoundingException& e : RoundingExceptions) {
        if (e.magnitude >= Low && e.magnitude < High && magnitude == e.magnitude) [[unlikely]] {
            const std::uint32_t sine = e.sine ^ (bits & 0x80000000u);
            float c;
            float s;
            std::memcpy(&c, &e.cosine, sizeof c);
            std::memcpy(&s, &sine, sizeof s);
            cosSin = FloatLanes{c, s, 0.0f, 0.0f};
        }
    }
    return cosSin;
}

constexpr std::uint32_t QuarterPiBits = 0x3f490fdb;     // the float just above pi/4
constexpr std::uint32_t TwoPartsBelowBits = 0x44800000; // 2^10
constexpr std::uint32_t HugeBits = 0x4d000000;          // 2^27
constexpr std::uint32_t InfinityBits = 0x7f800000;

inline std::uint32_t BitsOf(float angle) {
    std::uint32_t bits;
    std::memcpy(&bits, &angle, sizeof bits);
    return bits;
}

// Cosine and sine of an angle within pi/4 of 0, given with its bits: the polynomials directly,
// as for the first quadrant with r the angle, whose factors r * (0, 1) + (1, -0) are (1, r) for
// every finite r. The result is the same as the reduction gives this angle (q = 0, r exact).
template <class Ops>
inline FloatLanes CosSinSmall(float angle, std::uint32_t bits) {
    const double x = angle;
    return Rounded<0, QuarterPiBits>(ToFloats(SinCosKernel<Ops>(x, Lanes{1.0, x}, Coefficients[0])),
                                     bits);
}

// Cosine and sine of an angle below 2^27 in magnitude, reduced to r = angle - q * pi/2 with
// |r| <= pi/4 (a hair more where angle * 2/pi, itself rounded, falls on the other side of a
// half); cos r and sin r are placed by the quadrant q. q times pi/2 is subtracted in parts whose
// products with q are exact but for the last, so that the leading subtraction is exact as well
// (its operands are within a factor of two of each other, or q is 0) and the rest is off by about
// 2^-53 of r: below 2^10, where q < 2^10, in two parts (43 bits, then the rest to double
// precision); above, in three (25 and 24 bits, then the rest). An angle within pi/4 of 0 has
// q = 0 and comes out as r = angle exactly, its sign included.
template <class Ops, bool ThreeParts>
inline FloatLanes CosSinReduced(float angle) {
    constexpr double TwoOverPi = 0x1.45f306dc9c883p-1;
    // Adding and subtracting 1.5 * 2^52 rounds a double of magnitude below 2^51 to an integer.
    constexpr double RoundingShift = 0x1.8p52;
    constexpr double TwoParts1 = 0x1.921fb54442cp+0;
    constexpr double TwoParts2 = 0x1.18469898cc517p-44;
    constexpr double ThreeParts1 = 0x1.921fb5p+0;
    constexpr double ThreeParts2 = 0x1.110b46p-26;
    constexpr double ThreeParts3 = 0x1.1a62633145c07p-54;

    const double x = angle;
    const double q = Ops::MulAdd(x, TwoOverPi, RoundingShift) - RoundingShift;
    double r;
    if (ThreeParts) {
        r = Ops::MulAdd(-q, ThreeParts3,
                        Ops::MulAdd(-q, ThreeParts2, Ops::MulAdd(-q, ThreeParts1, x)));
    } else {
        r = Ops::MulAdd(-q, TwoParts2, Ops::MulAdd(-q, TwoParts1, x));
    }
    const auto quadrant = static_cast<std::uint32_t>(static_cast<std::int32_t>(q));
    return CosSinInQuadrant<Ops>(r, quadrant, 0u);
}

// Cosine and sine of an angle below 2^27 in magnitude, given with its bits, on whichever of the
// paths above its magnitude and the kernel take: angles within pi/4 of 0 on a path of their own
// or through the reduction like larger ones, with the same result.
template <class Ops>
inline FloatLanes CosSinBelowHuge(float angle, std::uint32_t bits) {
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    if (magnitude == 0) [[unlikely]] {
        // sin(-0) = -0: the polynomials' sum would give +0 (see SinCosKernel).
        return FloatLanes{1.0f, angle, 0.0f, 0.0f};
    }
    if (Ops::SmallAnglesApart && magnitude < QuarterPiBits) {
        return CosSinSmall<Ops>(angle, bits);
    }
    if (magnitude < TwoPartsBelowBits) {
        return Rounded<0, TwoPartsBelowBits>(CosSinReduced<Ops, false>(angle), bits);
    }
    return Rounded<TwoPartsBelowBits, HugeBits>(CosSinReduced<Ops, true>(angle), bits);
}

// The binary digits of 2/pi after the point, 64 to a word, most significant first: digit
// indices 0 to 255, enough for a 128-bit window starting at any index up to 102, the last one a
// float can need.
constexpr std::uint64_t TwoOverPiDigits[] = {
    0xa2f9836e4e441529,
    0xfc2757d1f534ddc0,
    0xdb6295993c439041,
    0xfe5163abdebbc561,
};

// 64 digits of 2/pi starting at digit index first.
constexpr std::uint64_t DigitWord(unsigned first) {
    const unsigned word = first / 64;
    const unsigned shift = first % 64;
    // The second part is shifted in two steps so that a shift of 0 needs no special case.
    return (TwoOverPiDigits[word] << shift) | ((TwoOverPiDigits[word + 1] >> 1) >> (63 - shift));
}

// For each exponent of a float of at least 2^27 (biased exponents 154 to 254), the 128 digits of
// 2/pi that its reduction multiplies by (see ReduceHugeAngle), as a high and a low word.
struct DigitWindow {
    std::uint64_t high;
    std::uint64_t low;
};

constexpr unsigned FirstHugeExponent = 154;
constexpr unsigned HugeExponents = 254 - FirstHugeExponent + 1;

struct DigitWindows {
    DigitWindow w[HugeExponents];
};

constexpr DigitWindows MakeDigitWindows() {
    DigitWindows windows{};
    for (unsigned i = 0; i < HugeExponents; ++i) {
        const unsigned first = FirstHugeExponent + i - 152; // digit index of weight 2^-(k - 1)
        windows.w[i] = {DigitWord(first), DigitWord(first + 64)};
    }
    return windows;
}

alignas(16) constexpr DigitWindows Windows = MakeDigitWindows();

// m * (high * 2^64 + low) modulo 2^128, for m below 2^24, as two 64-bit halves: exact, with a
// 128-bit product where the compiler has one and in 32-bit limbs elsewhere (products of a 24-bit
// and a 32-bit number), the same bits either way.
inline void MultiplyWindow(std::uint64_t m, const DigitWindow& w, std::uint64_t* high,
                           std::uint64_t* low) {
#if defined(__SIZEOF_INT128__)
    __extension__ typedef unsigned __int128 Product;
    const Product lowProduct = static_cast<Product>(m) * w.low;
    *low = static_cast<std::uint64_t>(lowProduct);
    *high = m * w.high + static_cast<std::uint64_t>(lowProduct >> 64);
#else
    std::uint64_t t = m * (w.low & 0xffffffffu);
    const std::uint64_t limb3 = t & 0xffffffffu;
    t = (t >> 32) + m * (w.low >> 32);
    *low = (t << 32) | limb3;
    t = (t >> 32) + m * (w.high & 0xffffffffu);
    const std::uint64_t limb1 = t & 0xffffffffu;
    t = (t >> 32) + m * (w.high >> 32);
    *high = (t << 32) | limb1;
#endif
}

// Reduces a finite angle of magnitude at least 2^27, given as the bits of that magnitude, to
// r = |angle| - q * pi/2 with |r| <= pi/4: the fraction of a quadrant is exact to 2^-102, then
// rounded to double. Returns r and stores q mod 4 in quadrant.
//
// |angle| = m * 2^k with the 24-bit integer significand m and k >= 4. Of |angle| * 2/pi only the
// part modulo 4 matters (the quadrant and the fraction). Digits of 2/pi of weight 2^-i with
// i <= k - 2 contribute multiples of 4 (m is an integer) and are skipped; the next 128 digits,
// taken as one integer W, give |angle| * 2/pi = m * W * 2^-126 (mod 4) up to less than 2^-102,
// and m * W modulo 2^128 is exact. Its top two bits and the next 126 are the quadrant and the
// fraction; the nearest quadrant is one more where the fraction is a half or more, and the
// fraction, read as a signed number, then lies in [-1/2, 1/2). No step branches: which quadrant
// an angle falls in, and on which side of it, is as good as random.
template <class Ops>
inline double ReduceHugeAngle(std::uint32_t magnitudeBits, std::uint32_t* quadrant) {
    const std::uint64_t m = (magnitudeBits & 0x7fffffu) | 0x800000u;
    std::uint64_t high;
    std::uint64_t low;
    MultiplyWindow(m, Windows.w[(magnitudeBits >> 23) - FirstHugeExponent], &high, &low);
    *quadrant = static_cast<std::uint32_t>((high >> 62) + ((high >> 61) & 1u)) & 3u;

    // The signed fraction in units of 2^-64 of a quadrant (the two quadrant bits shifted out), in
    // two parts that convert to double without loss of what matters: without its low 11 bits it
    // has at most 52 significant bits and converts exactly; those 11 bits and the top 52 of low,
    // less than 2^-53 of a quadrant in all, convert to within 2^-106 of a quadrant. Each part's
    // product with pi/2 and their sum round once each (or the first product and the sum together,
    // fused): r is off by less than 2^-51 of itself (the fraction is at least 2^-30 of a quadrant
    // for every float of this range).
    const std::uint64_t fraction = high << 2;
    const double top = static_cast<double>(static_cast<std::int64_t>(fraction & ~0x7ffull));
    const double rest =
        static_cast<double>(static_cast<std::int64_t>(((fraction & 0x7ffu) << 52) | (low >> 12)));
    constexpr double PiOver2 = 0x1.921fb54442d18p+0;
    return Ops::MulAdd(top, PiOver2 * 0x1p-64, rest * (PiOver2 * 0x1p-116));
}

// |angle| >= 2^27: r and the quadrant of |angle| from ReduceHugeAngle; a negative angle has the
// same cosine and the opposite sine.
template <class Ops>
inline FloatLanes CosSinHuge(float angle, std::uint32_t bits) {
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    if (magnitude >= InfinityBits) [[unlikely]] {
        const float nan = angle - angle; // for an infinity or a NaN
        return FloatLanes{nan, nan, 0.0f, 0.0f};
    }
    std::uint32_t quadrant;
    const double r = ReduceHugeAngle<Ops>(magnitude, &quadrant);
    return Rounded<HugeBits, InfinityBits>(CosSinInQuadrant<Ops>(r, quadrant, bits >> 31), bits);
}

// Cosine and sine of one angle, in that order and in the first two lanes (the other two zero),
// from a single combined evaluation: both the correctly rounded float for every finite angle
// (the double-precision result rounded to float, but for the few angles of RoundingExceptions).
// Infinities and NaN give NaN; sin(-0) is -0 and cos(0) is exactly 1.
template <class Ops>
inline FloatLanes CosSin(float angle) {
    const std::uint32_t bits = BitsOf(angle);
    if ((bits & 0x7fffffffu) < HugeBits) [[likely]] {
        return CosSinBelowHuge<Ops>(angle, bits);
    }
    return CosSinHuge<Ops>(angle, bits);
}

// Cosine and sine of an angle beyond pi/4 in magnitude, out of line, for CosSinMostlySmall.
template <class Ops>
[[gnu::noinline]] FloatLanes CosSinBeyondQuarterPi(float angle, std::uint32_t bits) {
    if ((bits & 0x7fffffffu) < HugeBits) {
        return CosSinBelowHuge<Ops>(angle, bits);
    }
    return CosSinHuge<Ops>(angle, bits);
}

// CosSin for a caller whose angles are nearly all within pi/4 of 0: their own path inline, with
// no reduction whatever the kernel, and the rest out of line, so that the caller's own work after
// it waits for as few steps as it can.
template <class Ops>
inline FloatLanes CosSinMostlySmall(float angle) {
    const std::uint32_t bits = BitsOf(angle);
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    if (magnitude < QuarterPiBits) [[likely]] {
        if (magnitude == 0) [[unlikely]] {
            return FloatLanes{1.0f, angle, 0.0f, 0.0f}; // sin(-0) = -0, as in CosSinBelowHuge
        }
        return CosSinSmall<Ops>(angle, bits);
    }
    return CosSinBeyondQuarterPi<Ops>(angle, bits);
}

} // namespace
} // namespace detail
} // namespace math
} // namespace quorvel

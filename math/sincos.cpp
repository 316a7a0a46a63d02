// The combined sine and cosine of huge angles (see SinCos in scalar.h), with their exact
// reduction.
#include "scalar.h"

namespace quorvel_math_detail {

namespace {

// The binary digits of 2/pi after the point, 32 to a word, most significant first: digit
// indices 0 to 255, enough for a 128-bit window starting at any index up to 102, the last one a
// float can need.
const std::uint32_t TwoOverPiDigits[] = {
    0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599, 0x3c439041, 0xfe5163ab, 0xdebbc561,
};

// 32 digits of 2/pi starting at digit index first (0 is the digit of weight 1/2).
std::uint32_t DigitWord(int first) {
    const int word = first / 32;
    const int shift = first % 32;
    if (shift == 0) {
        return TwoOverPiDigits[word];
    }
    return (TwoOverPiDigits[word] << shift) | (TwoOverPiDigits[word + 1] >> (32 - shift));
}

// Reduces a finite angle of magnitude at least 2^27, given as the bits of that magnitude, to
// r = |angle| - q * pi/2 with |r| <= pi/4: the fraction of a quadrant is exact to 2^-102, then
// rounded to double. Returns r and stores q mod 4 in quadrant.
//
// |angle| = m * 2^k with the 24-bit integer significand m and k >= 4. Of |angle| * 2/pi only the
// part modulo 4 matters (the quadrant and the fraction). Digits of 2/pi of weight 2^-i with
// i <= k - 2 contribute multiples of 4 (m is an integer) and are skipped; the next 128 digits,
// taken as one integer W, give |angle| * 2/pi = m * W * 2^-126 (mod 4) up to less than 2^-102,
// and m * W modulo 2^128 is computed exactly in 32-bit limbs. Its top two bits are the quadrant
// and the other 126 the fraction, which is rounded to the nearest quadrant (fraction in
// [-1/2, 1/2)) and converted to r = fraction * pi/2.
double ReduceHugeAngle(std::uint32_t magnitudeBits, unsigned* quadrant) {
    const std::uint64_t m = (magnitudeBits & 0x7fffffu) | 0x800000u;
    const int k = static_cast<int>(magnitudeBits >> 23) - 150;
    const int first = k - 2; // digit index of weight 2^-(k - 1)

    std::uint32_t w[4];
    for (int i = 0; i < 4; ++i) {
        w[i] = DigitWord(first + 32 * i);
    }

    // limb[0] is the most significant 32 bits of m * W modulo 2^128.
    std::uint32_t limb[4];
    std::uint64_t t = m * w[3];
    limb[3] = static_cast<std::uint32_t>(t);
    t = (t >> 32) + m * w[2];
    limb[2] = static_cast<std::uint32_t>(t);
    t = (t >> 32) + m * w[1];
    limb[1] = static_cast<std::uint32_t>(t);
    t = (t >> 32) + m * w[0];
    limb[0] = static_cast<std::uint32_t>(t);

    unsigned q = limb[0] >> 30;
    limb[0] &= 0x3fffffffu;
    double sign = 1.0;
    if (limb[0] & 0x20000000u) {
        // Fraction of at least one half: the nearest quadrant is the next one, and the fraction
        // becomes negative, its magnitude 2^126 minus the 126 bits.
        q += 1;
        sign = -1.0;
        std::uint64_t carry = 1;
        for (int i = 3; i >= 0; --i) {
            const std::uint64_t v = static_cast<std::uint64_t>(~limb[i]) + carry;
            limb[i] = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        limb[0] &= 0x3fffffffu;
    }
    *quadrant = q & 3u;

    // Each limb converts exactly; the sum from the smallest rounds to within 2^-52 of the fraction.
    const double fraction =
        ((static_cast<double>(limb[3]) * 0x1p-126 + static_cast<double>(limb[2]) * 0x1p-94) +
         static_cast<double>(limb[1]) * 0x1p-62) +
        static_cast<double>(limb[0]) * 0x1p-30;
    return sign * fraction * 0x1.921fb54442d18p+0;
}

} // namespace

// |angle| >= 2^27: r and the quadrant from ReduceHugeAngle, for a negative angle both negated
// (sin is odd, cos even: -angle = -q * pi/2 - r).
SinCosPair SinCosHuge(float angle, std::uint32_t bits) {
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    if (magnitude >= 0x7f800000u) {
        const float nan = angle - angle; // for an infinity or a NaN
        return {nan, nan};
    }
    unsigned quadrant;
    double r = ReduceHugeAngle(magnitude, &quadrant);
    if (bits >> 31) {
        r = -r;
        quadrant = 0u - quadrant;
    }
    double sinR;
    double cosR;
    SinCosKernel(r, &sinR, &cosR);
    SinCosPair pair;
    PlaceInQuadrant(sinR, cosR, quadrant, &pair.s, &pair.c);
    return pair;
}

} // namespace quorvel_math_detail

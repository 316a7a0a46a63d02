// The sine and cosine as the builders take them (MatrixRotationX's m23 and m22), pinned to the
// correctly rounded floats, on each kernel that this processor runs. Two kinds of angles find a
// change of the evaluation: those whose exact sine or cosine lies nearest halfway between two
// floats, where the least change of a polynomial coefficient or of a reduction step rounds the
// other way first, and a fixed stride of bit patterns across the whole float range, which meets
// every path and every quadrant. The stride's results are summed into one hash, the same on every
// target; where the C library's long double sincosl is the exact reference (glibc on x86-64, see
// bench/sincos_accuracy.cpp), each result is also compared with the correctly rounded float.
#include "matrix.h"

#include "math_test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace {

using namespace quorvel::math;

struct CosSinBits {
    std::uint32_t sine;
    std::uint32_t cosine;
};

CosSinBits Of(std::uint32_t angle) {
    Matrix4 m;
    MatrixRotationX(&m, std::bit_cast<float>(angle));
    return {std::bit_cast<std::uint32_t>(m.m[6]), std::bit_cast<std::uint32_t>(m.m[5])};
}

// Positive angles and their correctly rounded sine and cosine; the negative angles are checked
// too (the opposite sine, the same cosine). As bench/sincos_accuracy.cpp lists them: the angles
// whose sine, then those whose cosine, lies nearest a midpoint over all floats, nearest first;
// then those that a change of one polynomial coefficient rounds the other way first ("sin c2":
// among the first for coefficient 2 of the sine polynomial).
struct HardCase {
    std::uint32_t angle;
    std::uint32_t sine;
    std::uint32_t cosine;
};

const HardCase HardCases[] = {
    {0x73243f06, 0x3e943a84, 0xbf750971}, // sin 4.69e-10 ulp from a midpoint; sin c0
    {0x46199998, 0xbeb1fa5d, 0xbf70090b}, // sin 6.57e-10 ulp from a midpoint; sin c0 c1
    {0x55cafb2a, 0xbf7e7a17, 0x3ddf11f4}, // sin 1.27e-09 ulp from a midpoint
    {0x67a9242b, 0xbf7fab81, 0xbd4fee38}, // sin 1.40e-09 ulp from a midpoint
    {0x4371ade3, 0x3e62da56, 0xbf79a393}, // sin 2.07e-09 ulp from a midpoint
    {0x5f208d82, 0x3f2c7688, 0x3f3d3068}, // sin 2.32e-09 ulp from a midpoint; sin c0 c1 c2 c3 c4 c5
    {0x7a5aacdb, 0x3eda83bb, 0x3f6783a5}, // sin 2.93e-09 ulp from a midpoint; sin c0
    {0x6446cec0, 0xbf6995bd, 0xbed183bc}, // sin 3.01e-09 ulp from a midpoint; cos c0
    {0x79d1f6d3, 0xbf7a88ee, 0xbe527517}, // sin 3.12e-09 ulp from a midpoint
    {0x61dfc847, 0xbf0094df, 0x3f5d5da1}, // sin 3.57e-09 ulp from a midpoint
    {0x5dadd689, 0xbf74fc9e, 0x3e948f39}, // sin 3.72e-09 ulp from a midpoint
    {0x4fb56937, 0xbf7ffcb7, 0x3c241871}, // sin 3.81e-09 ulp from a midpoint
    {0x653cee8f, 0x3f30df39, 0x3f3912e4}, // sin 4.06e-09 ulp from a midpoint; sin c0 c1 c2 c3 c4 c5
    {0x7a817b08, 0x3e1b493e, 0xbf7d0a10}, // sin 4.14e-09 ulp from a midpoint
    {0x6d734599, 0xbf5b5135, 0xbf040b99}, // sin 4.38e-09 ulp from a midpoint; cos c0 c1
    {0x3ef3830f, 0x3eea6f45, 0x3f63966a}, // sin 4.49e-09 ulp from a midpoint
    {0x45a8abb3, 0x3e51ade2, 0x3f7a935f}, // sin 4.54e-09 ulp from a midpoint
    {0x6a3f60ff, 0xbf79ee5f, 0xbe5da557}, // sin 5.00e-09 ulp from a midpoint
    {0x3dcf5597, 0x3dcefaf9, 0x3f7eb072}, // sin 5.51e-09 ulp from a midpoint
    {0x4967cb9b, 0x3ec9df85, 0x3f6b42db}, // sin 5.93e-09 ulp from a midpoint
    {0x5a935f4c, 0x3f5f0fa8, 0xbefb3c18}, // sin 6.59e-09 ulp from a midpoint
    {0x58dfb085, 0xbf5585ae, 0x3f0d3966}, // sin 6.81e-09 ulp from a midpoint; cos c0 c1
    {0x4aa5a796, 0x3f7ff108, 0x3caf1708}, // sin 6.88e-09 ulp from a midpoint
    {0x42d44528, 0xbf20c9a7, 0x3f4734eb}, // sin 8.32e-09 ulp from a midpoint; sin c1 c2 c3
    {0x6115cb11, 0xbe7cc1e1, 0x3f78142f}, // cos 2.43e-10 ulp from a midpoint; cos c0
    {0x59443c0a, 0x3f269965, 0x3f425f62}, // cos 2.46e-10 ulp from a midpoint; cos c0 c1 c2 c3 c4 c5
    {0x5f18b878, 0x3dad60f7, 0x3f7f14bb}, // cos 3.13e-10 ulp from a midpoint
    {0x7a4b1a27, 0xbe2cbc24, 0x3f7c54da}, // cos 6.03e-10 ulp from a midpoint
    {0x5922aa80, 0xbf587522, 0x3f08aebf}, // cos 1.29e-09 ulp from a midpoint; sin c0 c1 c2 c3
    {0x7908cd73, 0x3e647cf1, 0x3f798bb5}, // cos 1.38e-09 ulp from a midpoint
    {0x61703976, 0xbf677280, 0x3edacc56}, // cos 1.47e-09 ulp from a midpoint; sin c0 c1
    {0x3c107fe6, 0x3c107f6b, 0x3f7ffd74}, // cos 1.69e-09 ulp from a midpoint
    {0x55e5235d, 0xbf7760f0, 0xbe83c11a}, // cos 2.07e-09 ulp from a midpoint
    {0x424790ce, 0xbebb16d3, 0x3f6e4c01}, // cos 3.63e-09 ulp from a midpoint
    {0x3a544395, 0x3a544393, 0x3f7ffffb}, // cos 3.73e-09 ulp from a midpoint
    {0x4a01dca4, 0x3f393d07, 0x3f30b318}, // cos 5.75e-09 ulp from a midpoint; sin c0 c1 c2 c3 c4 c5
    {0x7a38ab34, 0xbe457e6e, 0x3f7b3195}, // cos 5.96e-09 ulp from a midpoint
    {0x52d9d3fe, 0xbefea223, 0xbf5e187b}, // cos 6.04e-09 ulp from a midpoint
    {0x42378db8, 0x3f71be54, 0xbea87a07}, // cos 6.26e-09 ulp from a midpoint
    {0x7c69ae1e, 0x3c5de0b5, 0xbf7ff9fe}, // cos 7.29e-09 ulp from a midpoint
    {0x4986afee, 0xbf583973, 0x3f090d16}, // cos 7.41e-09 ulp from a midpoint
    {0x47a0e238, 0xbdf8fca4, 0x3f7e19dd}, // cos 8.03e-09 ulp from a midpoint
    {0x76d7173f, 0x3f4286e8, 0x3f266b3e}, // cos 8.06e-09 ulp from a midpoint; sin c1 c2 c3 c4 c5
    {0x7c64841e, 0x3d2ad888, 0xbf7fc6f8}, // cos 8.39e-09 ulp from a midpoint
    {0x744fd5d8, 0x3ec2fd5b, 0x3f6cb54a}, // cos 8.45e-09 ulp from a midpoint
    {0x52f88494, 0x3f0250cb, 0x3f5c5971}, // cos 8.70e-09 ulp from a midpoint
    {0x543f6e04, 0xbf54553e, 0x3f0f0187}, // cos 9.06e-09 ulp from a midpoint
    {0x5a8c921b, 0x3efca70b, 0x3f5ea913}, // cos 9.35e-09 ulp from a midpoint
    {0x7f58cad9, 0xbf315ecf, 0x3f3898a1}, // sin c2 c3 c4 c5
    {0x650247d7, 0xbf431ac8, 0x3f25bdc8}, // sin c2
    {0x729085ef, 0xbf348b3d, 0xbf357e58}, // sin c3 c4 c5
    {0x45e38b6e, 0xbf349879, 0x3f35712c}, // sin c4 c5
    {0x7c06dc1b, 0x3f3d49c0, 0xbf2c5ab6}, // sin c4
    {0x4847462b, 0xbf38661d, 0xbf319354}, // sin c5
    {0x4ecd11c7, 0x3f37516c, 0x3f32b0e9}, // cos c0 c1 c2 c3 c4 c5
    {0x6dcea82e, 0x3f40f5e1, 0xbf283b96}, // cos c0 c1 c2 c3 c4 c5
    {0x46f85a22, 0x3f26cd73, 0xbf4232b9}, // cos c0 c1 c2 c3 c4 c5
    {0x4f45dcab, 0x3f3539dd, 0xbf34cff9}, // cos c1 c2 c3 c4 c5
    {0x6652a0dc, 0x3f388139, 0xbf317728}, // cos c1 c2 c3 c4 c5
    {0x7970a79d, 0x3f4207c3, 0x3f26ff69}, // cos c2 c3 c4
    {0x761a2787, 0xbf3d7b9a, 0x3f2c23e7}, // cos c2 c5
    {0x5df96a14, 0x3f321f48, 0x3f37deef}, // cos c3 c4 c5
};

TEST(SinCos, AnglesNearestAMidpointAreCorrectlyRounded) {
    mathtest::ForEachKernel([] {
        for (const HardCase& h : HardCases) {
            for (const std::uint32_t sign : {0u, 0x80000000u}) {
                const CosSinBits got = Of(h.angle | sign);
                EXPECT_EQ(got.sine, h.sine ^ sign)
                    << "sine of bits 0x" << std::hex << (h.angle | sign);
                EXPECT_EQ(got.cosine, h.cosine)
                    << "cosine of bits 0x" << std::hex << (h.angle | sign);
            }
        }
    });
}

// One bit pattern in every Stride, from 0 up: about a million angles of every exponent and sign,
// infinities and NaNs among them.
constexpr std::uint64_t Stride = 4093;

// By the bits, so that the tests hold in a build with -ffast-math too (flags/).
bool IsNaN(std::uint32_t bits) {
    return (bits & 0x7fffffffu) > 0x7f800000u;
}

TEST(SinCos, StrideOverAllFloatsGivesTheRecordedBits) {
    mathtest::ForEachKernel([] {
        // FNV-1a over the sine's and the cosine's bits, every NaN as one value (a NaN's sign and
        // payload are not promised).
        std::uint64_t hash = 0xcbf29ce484222325;
        auto add = [&hash](std::uint32_t word) {
            for (int i = 0; i < 4; ++i) {
                hash = (hash ^ ((word >> (8 * i)) & 0xffu)) * 0x100000001b3;
            }
        };
        for (std::uint64_t i = 0; i < (std::uint64_t{1} << 32); i += Stride) {
            const CosSinBits got = Of(static_cast<std::uint32_t>(i));
            add(IsNaN(got.sine) ? 0x7fc00000u : got.sine);
            add(IsNaN(got.cosine) ? 0x7fc00000u : got.cosine);
        }
        EXPECT_EQ(hash, 0x2a5c4aa4ef1de082u) << "hash 0x" << std::hex << hash;
    });
}

#if defined(__GLIBC__) && defined(__x86_64__) && LDBL_MANT_DIG == 64
// Each result of the stride against (float) of glibc's long double sincosl, which is the
// correctly rounded float for every float angle (see bench/sincos_accuracy.cpp).
void ExpectStrideCorrectlyRounded() {
    int wrong = 0;
    for (std::uint64_t i = 0; i < (std::uint64_t{1} << 32); i += Stride) {
        const auto bits = static_cast<std::uint32_t>(i);
        const float angle = std::bit_cast<float>(bits);
        const CosSinBits got = Of(bits);
        if ((bits & 0x7f800000u) == 0x7f800000u) { // infinite or NaN
            EXPECT_TRUE(IsNaN(got.sine) && IsNaN(got.cosine)) << "bits 0x" << std::hex << bits;
            continue;
        }
        long double s;
        long double c;
        sincosl(angle, &s, &c);
        const std::uint32_t sine = std::bit_cast<std::uint32_t>(static_cast<float>(s));
        const std::uint32_t cosine = std::bit_cast<std::uint32_t>(static_cast<float>(c));
        if ((got.sine != sine || got.cosine != cosine) && ++wrong <= 10) {
            ADD_FAILURE() << "bits 0x" << std::hex << bits << ": sine 0x" << got.sine
                          << ", correctly rounded 0x" << sine << "; cosine 0x" << got.cosine
                          << ", correctly rounded 0x" << cosine;
        }
    }
    EXPECT_EQ(wrong, 0);
}
#endif

TEST(SinCos, StrideOverAllFloatsIsCorrectlyRounded) {
#if defined(__GLIBC__) && defined(__x86_64__) && LDBL_MANT_DIG == 64
    mathtest::ForEachKernel([] { ExpectStrideCorrectlyRounded(); });
#else
    GTEST_SKIP() << "needs glibc's 80-bit long double sincosl as the reference";
#endif
}

// The library picks the kernel with fused multiply-adds exactly where the processor has them
// (as the compiler's own detection says), and a kernel selected is the one that calls take.
TEST(SinCosKernels, FusedMultiplyAddsWhereTheProcessorHasThem) {
    namespace detail = quorvel::math::detail;
#if defined(__i386__) || defined(__x86_64__)
    const bool fma = __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx");
#else
    const bool fma = false;
#endif
    EXPECT_EQ(detail::KernelAvailable(detail::Kernel::Fma), fma);
    EXPECT_TRUE(detail::KernelAvailable(detail::Kernel::Sse2));
    EXPECT_EQ(detail::DefaultKernel(), fma ? detail::Kernel::Fma : detail::Kernel::Sse2);

    ASSERT_TRUE(detail::SelectKernel(detail::Kernel::Sse2));
    EXPECT_EQ(detail::SelectedKernel(), detail::Kernel::Sse2);
    EXPECT_EQ(detail::SelectKernel(detail::Kernel::Fma), fma);
    EXPECT_EQ(detail::SelectedKernel(), fma ? detail::Kernel::Fma : detail::Kernel::Sse2);
    detail::SelectKernel(detail::DefaultKernel());
    if (!fma) {
        GTEST_SKIP() << "no fused multiply-adds here: the tests ran the SSE2 kernel only";
    }
}

} // namespace
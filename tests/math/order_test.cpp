// The summation orders the library documents, pinned (the product's on each kernel, which
// computes it in registers of its own width): for each, inputs whose float result depends
// on the order in which the terms are added, and on whether a product is fused into a sum (a
// multiply-add rounds once where the documented order rounds twice). Each case lists what the
// other orders give, so that it is plain that the case tells them apart.
#include "matrix.h"
#include "vector.h"

#include "math_test_support.h"
#include "param_case.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace {

using namespace quorvel::math;

using mathtest::SameBits;
using testsupport::CaseName;
using testsupport::PrintTo;

float F(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

// A product element a_r1*b_1c + a_r2*b_2c + a_r3*b_3c + a_r4*b_4c, summed left to right.
struct ProductCase {
    const char* name;
    float row[4];    // every row of a
    float column[4]; // every column of b
    std::uint32_t leftToRight;
    std::vector<std::uint32_t> otherOrders;
};

const ProductCase ProductCases[] = {
    // Terms 2^24, 1, 1, -2^24: each 1 is lost against 2^24 from the left; from the right both
    // survive (2), pairwise one does (1). The products are exact, so fusing changes nothing.
    {"Absorbed", {4096, 1, 1, -4096}, {4096, 1, 1, 4096}, 0x00000000, {0x40000000, 0x3f800000}},
    // Products that round: right to left, pairwise, every product fused into the running sum,
    // and the second, third or fourth fused alone all give other bits.
    {"General",
     {F(0x4086aeaa), F(0x402fb963), F(0x3e8add17), F(0xbf2e05d7)},
     {F(0xc0b17372), F(0x40fbc769), F(0xc0b02c7f), F(0xc05bb5e8)},
     0xbf65414c,
     {0xbf654140, 0xbf65414e, 0xbf654149, 0xbf654144, 0xbf654150, 0xbf65414d}},
};

class MatrixMultiplyOrder : public ::testing::TestWithParam<ProductCase> {};

// Every element of the product is the same sum here, so each of the sixteen written-out sums is
// checked.
TEST_P(MatrixMultiplyOrder, SumsEachElementLeftToRight) {
    const ProductCase& pc = GetParam();
    Matrix4 a;
    Matrix4 b;
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 4; ++k) {
            a.m[r * 4 + k] = pc.row[k];
            b.m[k * 4 + r] = pc.column[k];
        }
    }
    mathtest::ForEachKernel([&] {
        Matrix4 out;
        MatrixMultiply(&out, &a, &b);
        for (int i = 0; i < 16; ++i) {
            EXPECT_TRUE(SameBits(out.m[i], F(pc.leftToRight)))
                << "element " << i << " is " << std::bit_cast<std::uint32_t>(out.m[i]);
        }
    });
    for (std::uint32_t other : pc.otherOrders) {
        EXPECT_NE(other, pc.leftToRight) << "the case does not tell the orders apart";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MatrixMultiplyOrder, ::testing::ValuesIn(ProductCases), CaseName{});

// The dot product (a.z*b.z + a.y*b.y) + a.x*b.x.
struct DotCase {
    const char* name;
    Vector3 a;
    Vector3 b;
    std::uint32_t documented;
    std::vector<std::uint32_t> otherOrders;
};

const DotCase DotCases[] = {
    // Terms x 2^24, y 1, z 1: z + y = 2 survives against 2^24; a 1 added to 2^24 first is lost,
    // in (x + y) + z and in (z + x) + y alike.
    {"Absorbed", {4096, 1, 1}, {4096, 1, 1}, 0x4b800001, {0x4b800000}},
    // Products that round: (x + y) + z and (z + x) + y, x fused into the sum, y fused into it,
    // and both fused all give other bits.
    {"General",
     {F(0x3eede7cb), F(0x3fb64123), F(0xbec07150)},
     {F(0xc0496482), F(0x3fee0873), F(0x3f8050b9)},
     0x3f4f1424,
     {0x3f4f1426, 0x3f4f1425, 0x3f4f1428, 0x3f4f1429}},
};

class Vec3DotOrder : public ::testing::TestWithParam<DotCase> {};

TEST_P(Vec3DotOrder, SumsZAndYThenX) {
    const DotCase& dc = GetParam();
    const float dot = Vec3Dot(&dc.a, &dc.b);
    EXPECT_TRUE(SameBits(dot, F(dc.documented))) << std::bit_cast<std::uint32_t>(dot);
    for (std::uint32_t other : dc.otherOrders) {
        EXPECT_NE(other, dc.documented) << "the case does not tell the orders apart";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Vec3DotOrder, ::testing::ValuesIn(DotCases), CaseName{});

// The length in Vec3Normalize, sqrt((x*x + y*y) + z*z), seen in the normalised components.
struct LengthCase {
    const char* name;
    Vector3 v;
    std::uint32_t documented[3];
    std::uint32_t otherOrders[3]; // what x*x + (y*y + z*z) and (x*x + z*z) + y*y both give
};

const LengthCase LengthCases[] = {
    // Integer components: the squares are exact, only the order of the sum matters.
    {"Integers",
     {13, -3, -7766},
     {0x3adb68cf, 0xb9ca8821, 0xbf7fffe7},
     {0x3adb68d0, 0xb9ca8822, 0xbf7fffe8}},
    // Rounded squares: fusing any of them into the sum gives the other orders' result too.
    {"General",
     {F(0x4030a4a4), F(0x3fb7783d), F(0x40ff74e1)},
     {0x3ea4f199, 0x3e2b5173, 0x3f6e8988},
     {0x3ea4f19b, 0x3e2b5174, 0x3f6e8989}},
};

class Vec3NormalizeOrder : public ::testing::TestWithParam<LengthCase> {};

TEST_P(Vec3NormalizeOrder, SumsTheSquaresOfXAndYThenZ) {
    const LengthCase& lc = GetParam();
    Vector3 out;
    Vec3Normalize(&out, &lc.v);
    const float got[3] = {out.x, out.y, out.z};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(SameBits(got[i], F(lc.documented[i])))
            << "component " << i << " is " << std::bit_cast<std::uint32_t>(got[i]);
        EXPECT_NE(lc.otherOrders[i], lc.documented[i]) << "the case does not tell the orders apart";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Vec3NormalizeOrder, ::testing::ValuesIn(LengthCases), CaseName{});

} // namespace

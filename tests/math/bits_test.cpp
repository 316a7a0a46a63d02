// The exact bits of every operation for a fixed table of inputs, the same on every target the
// library is built for (the native build at any -march, the 32-bit Windows build under Wine) and
// on each kernel of the sine and cosine: a change of order, a fused multiply-add, x87 excess
// precision or a different sine shows here as a changed bit. NaN results are checked as NaN only
// (their payload is not promised), by their bits, so that the table holds in a build with
// -ffast-math too (flags/).
//
// The sine and cosine rows are the correctly rounded values (sincos_test.cpp holds many more);
// the other rows are each operation's documented steps with every step rounded to float.
#include "matrix.h"
#include "vector.h"

#include "math_test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace quorvel::math;

enum class Op {
    SinCos, // MatrixRotationX's m23 and m22: the sine and the cosine of the angle
    Translation,
    RotationY,
    RotationZ,
    Multiply,
    PerspectiveLH,
    PerspectiveRH,
    LookAtLH,
    LookAtRH,
    Add,
    Subtract,
    Cross,
    Dot,
    Normalize,
};

struct BitCase {
    const char* name;
    Op op;
    std::vector<float> in;
    std::vector<std::uint32_t> out;
};

constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Max = std::numeric_limits<float>::max();
constexpr std::uint32_t AnyNaN = 0x7fc00000; // expected: some NaN

std::vector<float> Floats(const Matrix4& m) {
    return std::vector<float>(m.m, m.m + 16);
}

std::vector<float> Floats(const Vector3& v) {
    return {v.x, v.y, v.z};
}

Matrix4 MatrixAt(const std::vector<float>& in, std::size_t first) {
    Matrix4 m;
    for (int i = 0; i < 16; ++i) {
        m.m[i] = in[first + i];
    }
    return m;
}

Vector3 VectorAt(const std::vector<float>& in, std::size_t first) {
    return {in[first], in[first + 1], in[first + 2]};
}

std::vector<float> Compute(Op op, const std::vector<float>& in) {
    Matrix4 m;
    Vector3 v;
    switch (op) {
    case Op::SinCos:
        MatrixRotationX(&m, in[0]);
        return {m.m[6], m.m[5]};
    case Op::Translation:
        return Floats(*MatrixTranslation(&m, in[0], in[1], in[2]));
    case Op::RotationY:
        return Floats(*MatrixRotationY(&m, in[0]));
    case Op::RotationZ:
        return Floats(*MatrixRotationZ(&m, in[0]));
    case Op::Multiply: {
        const Matrix4 a = MatrixAt(in, 0);
        const Matrix4 b = MatrixAt(in, 16);
        return Floats(*MatrixMultiply(&m, &a, &b));
    }
    case Op::PerspectiveLH:
        return Floats(*MatrixPerspectiveFovLH(&m, in[0], in[1], in[2], in[3]));
    case Op::PerspectiveRH:
        return Floats(*MatrixPerspectiveFovRH(&m, in[0], in[1], in[2], in[3]));
    case Op::LookAtLH:
    case Op::LookAtRH: {
        const Vector3 eye = VectorAt(in, 0);
        const Vector3 at = VectorAt(in, 3);
        const Vector3 up = VectorAt(in, 6);
        return Floats(op == Op::LookAtLH ? *MatrixLookAtLH(&m, &eye, &at, &up)
                                         : *MatrixLookAtRH(&m, &eye, &at, &up));
    }
    case Op::Add:
    case Op::Subtract:
    case Op::Cross: {
        const Vector3 a = VectorAt(in, 0);
        const Vector3 b = VectorAt(in, 3);
        return Floats(op == Op::Add        ? *Vec3Add(&v, &a, &b)
                      : op == Op::Subtract ? *Vec3Subtract(&v, &a, &b)
                                           : *Vec3Cross(&v, &a, &b));
    }
    case Op::Dot: {
        const Vector3 a = VectorAt(in, 0);
        const Vector3 b = VectorAt(in, 3);
        return {Vec3Dot(&a, &b)};
    }
    case Op::Normalize: {
        const Vector3 a = VectorAt(in, 0);
        return Floats(*Vec3Normalize(&v, &a));
    }
    }
    return {};
}

const BitCase BitCases[] = {
    // The sine and cosine, from the polynomials alone up to pi/4, then reduced by a multiple of
    // pi/2 in three parts below 2^27, then from the digits of 2/pi.
    {"zero", Op::SinCos, {0.0f}, {0x00000000, 0x3f800000}},
    {"negative zero", Op::SinCos, {-0.0f}, {0x80000000, 0x3f800000}},
    {"smallest subnormal", Op::SinCos, {0x1p-149f}, {0x00000001, 0x3f800000}},
    {"small", Op::SinCos, {-0x1.8p-12f}, {0xb9c00000, 0x3f7fffff}},
    {"0.7", Op::SinCos, {0x1.666666p-1f}, {0x3f24eb73, 0x3f43ccb3}},
    {"just below pi/4", Op::SinCos, {0x1.921fb4p-1f}, {0x3f3504f3, 0x3f3504f4}},
    {"just above pi/4", Op::SinCos, {0x1.921fb6p-1f}, {0x3f3504f3, 0x3f3504f3}},
    {"one", Op::SinCos, {1.0f}, {0x3f576aa4, 0x3f0a5140}},
    {"nearest float to pi", Op::SinCos, {0x1.921fb6p+1f}, {0xb3bbbd2e, 0xbf800000}},
    {"-100", Op::SinCos, {-100.0f}, {0x3f01a12e, 0x3f5cc0ee}},
    // Of all floats from 1 to 2^27 the nearest to a multiple of pi/2 (4.2e-9 away): the cosine
    // needs every part of pi/2.
    {"nearest to a quadrant", Op::SinCos, {0x1.f9cbe2p+7f}, {0x3f800000, 0xb18fd1de}},
    {"one million", Op::SinCos, {1e6f}, {0xbeb33259, 0x3f6fcefd}},
    {"just below 2^27", Op::SinCos, {0x1.fffffep+26f}, {0xbf072942, 0xbf59692b}},
    {"2^27", Op::SinCos, {0x1p+27f}, {0xbf436e65, 0x3f255b29}},
    {"2^63", Op::SinCos, {0x1p+63f}, {0x3f7ffb70, 0x3c41551c}},
    {"-2^100", Op::SinCos, {-0x1p+100f}, {0x3f5f476d, 0x3efa75a0}},
    // The two that an earlier evaluation put one float away.
    {"0x1.a0c256p+113", Op::SinCos, {0x1.a0c256p+113f}, {0x3f3b19e4, 0x3f2eb9d9}},
    {"0x1.93873ap+74", Op::SinCos, {0x1.93873ap+74f}, {0xbf2e9be1, 0x3f3b35dc}},
    {"largest float", Op::SinCos, {Max}, {0xbf0599b3, 0x3f5a5f96}},
    {"lowest float", Op::SinCos, {-Max}, {0x3f0599b3, 0x3f5a5f96}},
    {"infinity", Op::SinCos, {Inf}, {AnyNaN, AnyNaN}},
    {"minus infinity", Op::SinCos, {-Inf}, {AnyNaN, AnyNaN}},
    {"NaN", Op::SinCos, {NaN}, {AnyNaN, AnyNaN}},

    {"MatrixTranslation",
     Op::Translation,
     {1.5f, -0x1p-149f, Max},
     {0x3f800000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x3f800000, 0x00000000,
      0x00000000, 0x00000000, 0x00000000, 0x3f800000, 0x00000000, 0x3fc00000, 0x80000001,
      0x7f7fffff, 0x3f800000}},
    {"MatrixRotationY",
     Op::RotationY,
     {2.5f},
     {0xbf4d17bf, 0x00000000, 0xbf193578, 0x00000000, 0x00000000, 0x3f800000, 0x00000000,
      0x00000000, 0x3f193578, 0x00000000, 0xbf4d17bf, 0x00000000, 0x00000000, 0x00000000,
      0x00000000, 0x3f800000}},
    {"MatrixRotationZ",
     Op::RotationZ,
     {-1e10f},
     {0x3f5f84c5, 0x3ef99a64, 0x00000000, 0x00000000, 0xbef99a64, 0x3f5f84c5, 0x00000000,
      0x00000000, 0x00000000, 0x00000000, 0x3f800000, 0x00000000, 0x00000000, 0x00000000,
      0x00000000, 0x3f800000}},
    {"MatrixMultiply",
     Op::Multiply,
     {0.36f, 0.48f, -0.8f, 0.0f, -0.8f, 0.6f, 0.0f, 0.0f,  0.48f, 0.64f, 0.6f,
      0.0f,  1.5f,  -2.0f, 3.0f, 1.0f,  1.1f, 0.2f, -0.3f, 0.4f,  0.5f,  0.9f,
      0.7f,  -0.8f, -0.9f, 1.0f, 1.2f,  0.1f, 0.3f, -0.6f, 0.8f,  1.0f},
     {0x3fad9168, 0xbe978d50, 0xbf3b645b, 0xbea3d70a, 0xbf147ae2, 0x3ec28f5c, 0x3f28f5c3,
      0xbf4cccce, 0x3e9db22c, 0x3fa2d0e6, 0x3f83126e, 0xbe851eb9, 0xbfdffffe, 0x3f666666,
      0x40233334, 0x40600000}},
    {"MatrixPerspectiveFovRH",
     Op::PerspectiveRH,
     {1.0472f, 0.75f, 1.0f, 100.0f},
     {0x3f5db400, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x3f93cd56, 0x00000000,
      0x00000000, 0x00000000, 0x00000000, 0xbf814afd, 0xbf800000, 0x00000000, 0x00000000,
      0xbf814afd, 0x00000000}},
    {"MatrixPerspectiveFovLH",
     Op::PerspectiveLH,
     {2.8f, 1.7777778f, 0.1f, 1000.0f},
     {0x4003ef1e, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x3f946d02, 0x00000000,
      0x00000000, 0x00000000, 0x00000000, 0x3f800347, 0x3f800000, 0x00000000, 0x00000000,
      0xbdccd20b, 0x00000000}},
    {"MatrixLookAtLH",
     Op::LookAtLH,
     {3.0f, -2.0f, 7.0f, -1.0f, 4.0f, 2.0f, 0.2f, 1.0f, 0.1f},
     {0xbf3b0504, 0x3f022922, 0xbee9642a, 0x00000000, 0x3da04d71, 0x3f39b9f2, 0x3f2f0b1f,
      0x00000000, 0x3f2da93a, 0x3eed7c74, 0xbf11de9a, 0x00000000, 0xc0199f8b, 0xc0548ec6,
      0x40d72857, 0x3f800000}},
    {"MatrixLookAtRH",
     Op::LookAtRH,
     {3.0f, -2.0f, 7.0f, -1.0f, 4.0f, 2.0f, 0.2f, 1.0f, 0.1f},
     {0x3f3b0504, 0x3f022922, 0x3ee9642a, 0x00000000, 0xbda04d71, 0x3f39b9f2, 0xbf2f0b1f,
      0x00000000, 0xbf2da93a, 0x3eed7c74, 0x3f11de9a, 0x00000000, 0x40199f8b, 0xc0548ec6,
      0xc0d72857, 0x3f800000}},
    {"Vec3Add",
     Op::Add,
     {0.1f, -3.7f, 1e30f, 0.2f, 3.7f, -1e30f},
     {0x3e99999a, 0x00000000, 0x00000000}},
    {"Vec3Subtract",
     Op::Subtract,
     {0.1f, -3.7f, 1e-30f, 0.2f, 3.7f, -1e-30f},
     {0xbdcccccd, 0xc0eccccd, 0x0e224260}},
    {"Vec3Cross",
     Op::Cross,
     {0.1f, -3.7f, 12.25f, 0.3f, 1.9f, -0.7f},
     {0xc1a57ae1, 0x406fae15, 0x3fa66666}},
    {"Vec3Dot", Op::Dot, {0.1f, -3.7f, 12.25f, 0.3f, 1.9f, -0.7f}, {0xc1793333}},
    {"Vec3Normalize", Op::Normalize, {0.1f, -3.7f, 12.25f}, {0x3c0007c1, 0xbe9408f7, 0x3f750ed7}},
};

bool IsNaN(float f) {
    return (std::bit_cast<std::uint32_t>(f) & 0x7fffffffu) > 0x7f800000u;
}

bool Matches(float got, std::uint32_t expected) {
    return expected == AnyNaN ? IsNaN(got) : std::bit_cast<std::uint32_t>(got) == expected;
}

// The row as it would be written in the table, to paste after a deliberate change.
std::string Written(const std::vector<float>& got) {
    std::string text = "{";
    for (std::size_t i = 0; i < got.size(); ++i) {
        char word[16] = "AnyNaN";
        if (!IsNaN(got[i])) {
            std::snprintf(word, sizeof word, "0x%08x", std::bit_cast<std::uint32_t>(got[i]));
        }
        text += (i == 0 ? "" : ", ") + std::string(word);
    }
    return text + "}";
}

TEST(MathBits, EveryOperationGivesTheTabledBits) {
    mathtest::ForEachKernel([] {
        for (const BitCase& c : BitCases) {
            const std::vector<float> got = Compute(c.op, c.in);
            bool same = got.size() == c.out.size();
            for (std::size_t i = 0; same && i < got.size(); ++i) {
                same = Matches(got[i], c.out[i]);
            }
            EXPECT_TRUE(same) << c.name << " gives " << Written(got);
        }
    });
}

} // namespace

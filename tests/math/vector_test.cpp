// Vector operations and look-at views: results, aliasing, summation order, and the properties of
// a view matrix on each handedness.
#include "vector.h"

#include "math_test_support.h"
#include "param_case.h"

#include <cmath>

namespace {

using namespace quorvel::math;

using testsupport::CaseName;
using testsupport::PrintTo;

using mathtest::At;
using mathtest::BuildOverGarbage;
using mathtest::NearUlps;
using mathtest::Row;
using mathtest::SameBits;
using mathtest::Transform;

bool SameBits3(const Vector3& a, const Vector3& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

::testing::AssertionResult Near3(const Vector3& a, const Vector3& b, int ulps = 4) {
    if (NearUlps(a.x, b.x, ulps) && NearUlps(a.y, b.y, ulps) && NearUlps(a.z, b.z, ulps)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

using BinaryOp = Vector3* (*)(Vector3*, const Vector3*, const Vector3*);

struct BinaryCase {
    const char* name;
    BinaryOp op;
    Vector3 a;
    Vector3 b;
    Vector3 expected;
};

// Inputs with small integer components, so that every result is exact.
const BinaryCase BinaryCases[] = {
    {"Add", Vec3Add, {1, -2, 3.5f}, {4, 5, -6}, {5, 3, -2.5f}},
    {"Subtract", Vec3Subtract, {1, -2, 3.5f}, {4, 5, -6}, {-3, -7, 9.5f}},
    {"CrossXY", Vec3Cross, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"CrossYZ", Vec3Cross, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    {"CrossZX", Vec3Cross, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {"CrossYX", Vec3Cross, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
    {"CrossGeneral", Vec3Cross, {1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
};

class Vec3Binary : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(Vec3Binary, ComputesTheResultAndReturnsOut) {
    const BinaryCase& bc = GetParam();
    Vector3 out = {99, 99, 99};
    EXPECT_EQ(bc.op(&out, &bc.a, &bc.b), &out);
    EXPECT_TRUE(SameBits3(out, bc.expected)) << out.x << ", " << out.y << ", " << out.z;
}

// The output may be either input, or both: the result is that of a separate output.
TEST_P(Vec3Binary, OutMayBeEitherInput) {
    const BinaryCase& bc = GetParam();
    Vector3 outIsA = bc.a;
    EXPECT_EQ(bc.op(&outIsA, &outIsA, &bc.b), &outIsA);
    EXPECT_TRUE(SameBits3(outIsA, bc.expected));

    Vector3 outIsB = bc.b;
    EXPECT_EQ(bc.op(&outIsB, &bc.a, &outIsB), &outIsB);
    EXPECT_TRUE(SameBits3(outIsB, bc.expected));

    Vector3 separate;
    bc.op(&separate, &bc.a, &bc.a);
    Vector3 all = bc.a;
    bc.op(&all, &all, &all);
    EXPECT_TRUE(SameBits3(all, separate));
}

INSTANTIATE_TEST_SUITE_P(Operations, Vec3Binary, ::testing::ValuesIn(BinaryCases), CaseName{});

TEST(Vec3Dot, SumsZThenYThenX) {
    const Vector3 a = {1, 2, 3};
    const Vector3 b = {4, -5, 6};
    EXPECT_EQ(Vec3Dot(&a, &b), 12.0f);

    // z and y cancel exactly before x is added; summed from x the 1 would be lost in 1e8.
    const Vector3 c = {1, 1e4f, 1e4f};
    const Vector3 d = {1, -1e4f, 1e4f};
    EXPECT_EQ(Vec3Dot(&c, &d), 1.0f);
}

TEST(Vec3Normalize, GivesAUnitVectorInTheSameDirection) {
    const Vector3 axis = {0, 0, -2};
    Vector3 out = {99, 99, 99};
    EXPECT_EQ(Vec3Normalize(&out, &axis), &out);
    EXPECT_TRUE(SameBits3(out, Vector3{0, 0, -1}));

    const Vector3 v = {3, -4, 12};
    Vec3Normalize(&out, &v);
    EXPECT_TRUE(Near3(out, Vector3{3.0f / 13.0f, -4.0f / 13.0f, 12.0f / 13.0f}));
}

TEST(Vec3Normalize, OutMayBeTheInput) {
    const Vector3 v = {0.3f, -1.7f, 2.9f};
    Vector3 separate;
    Vec3Normalize(&separate, &v);
    Vector3 inPlace = v;
    EXPECT_EQ(Vec3Normalize(&inPlace, &inPlace), &inPlace);
    EXPECT_TRUE(SameBits3(inPlace, separate));
}

TEST(Vec3Normalize, ZeroVectorGivesNonFiniteComponents) {
    const Vector3 zero = {0, 0, 0};
    Vector3 out;
    Vec3Normalize(&out, &zero);
    EXPECT_TRUE(std::isnan(out.x) && std::isnan(out.y) && std::isnan(out.z));
}

using LookAt = Matrix4* (*)(Matrix4*, const Vector3*, const Vector3*, const Vector3*);

struct LookAtCase {
    const char* name;
    LookAt build;
    Vector3 eye;
    Vector3 at;
    Vector3 up;
    Matrix4 expected;
};

const LookAtCase LookAtCases[] = {
    {"LHFromOriginDownZ",
     MatrixLookAtLH,
     {0, 0, 0},
     {0, 0, 1},
     {0, 1, 0},
     {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}},
    {"RHFromOriginDownZ",
     MatrixLookAtRH,
     {0, 0, 0},
     {0, 0, 1},
     {0, 1, 0},
     {{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}}},
    {"LHFromBehindTheOrigin",
     MatrixLookAtLH,
     {0, 0, -5},
     {0, 0, 0},
     {0, 1, 0},
     {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1}}},
    {"RHFromInFrontOfTheOrigin",
     MatrixLookAtRH,
     {0, 0, 5},
     {0, 0, 0},
     {0, 2, 0},
     {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1}}},
};

class MatrixLookAtTable : public ::testing::TestWithParam<LookAtCase> {};

// Axis-aligned views are exact: every element, compared as a value (the fourth row may hold
// negative zeros).
TEST_P(MatrixLookAtTable, AxisAlignedViewsAreExact) {
    const LookAtCase& lc = GetParam();
    const Matrix4 m =
        BuildOverGarbage([&](Matrix4* out) { return lc.build(out, &lc.eye, &lc.at, &lc.up); });
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m.m[i], lc.expected.m[i]) << "index " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Views, MatrixLookAtTable, ::testing::ValuesIn(LookAtCases), CaseName{});

struct Handedness {
    const char* name;
    LookAt build;
    float forwardSign; // the sign of view-space z that the target lands on
};

const Handedness Handednesses[] = {{"LH", MatrixLookAtLH, 1.0f}, {"RH", MatrixLookAtRH, -1.0f}};

class MatrixLookAtView : public ::testing::TestWithParam<Handedness> {};

// A general view: the eye goes to the origin, the target onto the z axis on the side this
// handedness looks down, the up direction into +y, and the upper 3x3 is orthonormal.
TEST_P(MatrixLookAtView, MapsEyeToOriginAndTargetOntoTheViewAxis) {
    const Handedness& h = GetParam();
    const Vector3 eye = {3, -2, 7};
    const Vector3 at = {-1, 4, 2};
    const Vector3 up = {0.2f, 1, 0.1f};
    Matrix4 m;
    h.build(&m, &eye, &at, &up);

    const Row eyeInView = Transform({eye.x, eye.y, eye.z, 1}, m);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(eyeInView[i], 0.0f, 1e-5f) << "component " << i;
    }
    EXPECT_EQ(eyeInView[3], 1.0f);

    Vector3 toTarget;
    Vec3Subtract(&toTarget, &at, &eye);
    const float distance = std::sqrt(Vec3Dot(&toTarget, &toTarget));
    const Row atInView = Transform({at.x, at.y, at.z, 1}, m);
    EXPECT_NEAR(atInView[0], 0.0f, 1e-5f);
    EXPECT_NEAR(atInView[1], 0.0f, 1e-5f);
    EXPECT_NEAR(atInView[2], h.forwardSign * distance, 1e-5f);

    const Row upInView = Transform({up.x, up.y, up.z, 0}, m);
    EXPECT_GT(upInView[1], 0.0f);
    EXPECT_NEAR(upInView[0], 0.0f, 1e-6f);

    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            const float dot =
                At(m, 1, i) * At(m, 1, j) + At(m, 2, i) * At(m, 2, j) + At(m, 3, i) * At(m, 3, j);
            EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-6f) << "columns " << i << ", " << j;
        }
    }
}

// Eye on the target, or up along the viewing direction, leave nothing to normalise: the
// builder does not guard against it and hands back non-finite elements.
TEST_P(MatrixLookAtView, DegenerateViewsGiveNonFiniteElements) {
    const Handedness& h = GetParam();
    const Vector3 eye = {1, 2, 3};
    const Vector3 up = {0, 1, 0};
    Matrix4 onTarget;
    h.build(&onTarget, &eye, &eye, &up);
    EXPECT_FALSE(std::isfinite(onTarget.m[0]));

    const Vector3 above = {1, 5, 3};
    Matrix4 upAlongView;
    h.build(&upAlongView, &eye, &above, &up);
    EXPECT_FALSE(std::isfinite(upAlongView.m[0]));
    // The viewing direction itself is still well defined.
    EXPECT_EQ(upAlongView.m[6], h.forwardSign);
}

INSTANTIATE_TEST_SUITE_P(Handednesses, MatrixLookAtView, ::testing::ValuesIn(Handednesses),
                         CaseName{});

} // namespace

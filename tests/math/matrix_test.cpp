// Matrix builders: element placement, row-vector behaviour, aliasing of the product, and the
// perspective builders' own (non-textbook) form.
#include "matrix.h"

#include "math_test_support.h"
#include "param_case.h"

#include <cmath>
#include <limits>

namespace {

using namespace quorvel::math;

using testsupport::CaseName;
using testsupport::PrintTo;

using mathtest::At;
using mathtest::BuildOverGarbage;
using mathtest::ExpectIdentity;
using mathtest::NearUlps;
using mathtest::Row;
using mathtest::SameBits;
using mathtest::Transform;

const float Pi = 3.14159265358979f;

TEST(MatrixTranslation, PutsTheOffsetInTheFourthRowOfAnIdentity) {
    const Matrix4 m =
        BuildOverGarbage([](Matrix4* out) { return MatrixTranslation(out, 2.0f, -3.0f, 4.5f); });
    for (int r = 1; r <= 4; ++r) {
        for (int c = 1; c <= 4; ++c) {
            const float expected = r == 4 && c == 1   ? 2.0f
                                   : r == 4 && c == 2 ? -3.0f
                                   : r == 4 && c == 3 ? 4.5f
                                   : r == c           ? 1.0f
                                                      : 0.0f;
            EXPECT_EQ(At(m, r, c), expected) << "m" << r << c;
        }
    }
    // A point moves by the offset; a direction (w = 0) does not.
    EXPECT_EQ(Transform({1.0f, 1.0f, 1.0f, 1.0f}, m), (Row{3.0f, -2.0f, 5.5f, 1.0f}));
    EXPECT_EQ(Transform({1.0f, 1.0f, 1.0f, 0.0f}, m), (Row{1.0f, 1.0f, 1.0f, 0.0f}));
}

TEST(MatrixTranslation, ByZeroIsTheIdentity) {
    Matrix4 m;
    MatrixTranslation(&m, 0.0f, 0.0f, 0.0f);
    ExpectIdentity(m);
}

// One row per axis: the builder, where sine and its negation go, and a basis vector that a
// quarter turn carries onto the next axis.
struct RotationCase {
    const char* name;
    Matrix4* (*build)(Matrix4*, float);
    int fixedIndex; // the diagonal element that stays 1 besides m44
    int cosIndex[2];
    int sinIndex;
    int negSinIndex;
    Row from;
    Row quarterTurnTo;
};

const RotationCase RotationCases[] = {
    {"X", MatrixRotationX, 0, {5, 10}, 6, 9, {0, 1, 0, 1}, {0, 0, 1, 1}},
    {"Y", MatrixRotationY, 5, {0, 10}, 8, 2, {0, 0, 1, 1}, {1, 0, 0, 1}},
    {"Z", MatrixRotationZ, 10, {0, 5}, 1, 4, {1, 0, 0, 1}, {0, 1, 0, 1}},
};

class MatrixRotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(MatrixRotation, PlacesCosineAndSineAndZeroesTheRest) {
    const RotationCase& rc = GetParam();
    const float angle = 0.7f;
    const Matrix4 m = BuildOverGarbage([&](Matrix4* out) { return rc.build(out, angle); });
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (int i = 0; i < 16; ++i) {
        if (i == rc.fixedIndex || i == 15) {
            EXPECT_EQ(m.m[i], 1.0f) << "index " << i;
        } else if (i == rc.cosIndex[0] || i == rc.cosIndex[1]) {
            EXPECT_TRUE(NearUlps(m.m[i], c)) << "index " << i;
        } else if (i == rc.sinIndex) {
            EXPECT_TRUE(NearUlps(m.m[i], s)) << "index " << i;
        } else if (i == rc.negSinIndex) {
            EXPECT_TRUE(SameBits(m.m[i], -m.m[rc.sinIndex])) << "index " << i;
        } else {
            EXPECT_TRUE(SameBits(m.m[i], 0.0f)) << "index " << i;
        }
    }
}

TEST_P(MatrixRotation, ByZeroIsTheIdentityWithANegativeZero) {
    const RotationCase& rc = GetParam();
    Matrix4 m;
    rc.build(&m, 0.0f);
    ExpectIdentity(m);
    EXPECT_TRUE(std::signbit(m.m[rc.negSinIndex]));
    EXPECT_FALSE(std::signbit(m.m[rc.sinIndex]));
}

TEST_P(MatrixRotation, QuarterTurnCarriesOneAxisOntoTheNext) {
    const RotationCase& rc = GetParam();
    Matrix4 m;
    rc.build(&m, Pi / 2.0f);
    const Row r = Transform(rc.from, m);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(NearUlps(r[i], rc.quarterTurnTo[i])) << "component " << i;
    }
}

TEST_P(MatrixRotation, NonFiniteAngleGivesNaN) {
    const RotationCase& rc = GetParam();
    Matrix4 m;
    rc.build(&m, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(m.m[rc.cosIndex[0]]));
    EXPECT_TRUE(std::isnan(m.m[rc.sinIndex]));
}

INSTANTIATE_TEST_SUITE_P(Axes, MatrixRotation, ::testing::ValuesIn(RotationCases), CaseName{});

// Two non-symmetric factors with distinct small integer elements, so that every sum is exact and
// any misplaced term shows.
const Matrix4 FactorA = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
const Matrix4 FactorB = {{2, -1, 3, 1, 5, 4, -2, 6, 1, 3, 7, -1, -3, 2, 1, 8}};
// FactorA x FactorB: row r of the product is a_r1*(row 1 of B) + ... + a_r4*(row 4 of B).
const Matrix4 ProductAB = {{3, 24, 24, 42, 23, 56, 60, 98, 43, 88, 96, 154, 63, 120, 132, 210}};

TEST(MatrixMultiply, ComputesAByBInRowMajorOrderAndReturnsOut) {
    const Matrix4 m =
        BuildOverGarbage([](Matrix4* out) { return MatrixMultiply(out, &FactorA, &FactorB); });
    EXPECT_TRUE(SameBits(m, ProductAB));

    Matrix4 ba;
    MatrixMultiply(&ba, &FactorB, &FactorA);
    EXPECT_FALSE(SameBits(ba, ProductAB)) << "the factors were taken in the wrong order";
}

TEST(MatrixMultiply, OutMayBeEitherFactorOrBoth) {
    mathtest::ForEachKernel([] {
        const Matrix4 a = FactorA;
        const Matrix4 b = FactorB;
        Matrix4 squared;
        MatrixMultiply(&squared, &a, &a);

        Matrix4 outIsA = a;
        EXPECT_EQ(MatrixMultiply(&outIsA, &outIsA, &b), &outIsA);
        EXPECT_TRUE(SameBits(outIsA, ProductAB));

        Matrix4 outIsB = b;
        EXPECT_EQ(MatrixMultiply(&outIsB, &a, &outIsB), &outIsB);
        EXPECT_TRUE(SameBits(outIsB, ProductAB));

        Matrix4 all = a;
        EXPECT_EQ(MatrixMultiply(&all, &all, &all), &all);
        EXPECT_TRUE(SameBits(all, squared));
    });
}

TEST(MatrixMultiply, ProductAppliesTheLeftFactorFirst) {
    Matrix4 rz;
    Matrix4 rx;
    Matrix4 t;
    MatrixRotationZ(&rz, 0.4f);
    MatrixRotationX(&rx, -1.1f);
    MatrixTranslation(&t, 1.0f, 2.0f, 3.0f);

    // Rotating about z, then about x, then moving: in turn and through the products.
    Matrix4 rzrx;
    Matrix4 all;
    MatrixMultiply(&rzrx, &rz, &rx);
    MatrixMultiply(&all, &rzrx, &t);
    const Row p = {0.5f, -2.0f, 1.5f, 1.0f};
    const Row inTurn = Transform(Transform(Transform(p, rz), rx), t);
    const Row combined = Transform(p, all);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(NearUlps(combined[i], inTurn[i], 8)) << "component " << i;
    }

    // A turn then a move leaves the origin at the move; a move then a turn turns the move.
    Matrix4 quarter;
    Matrix4 turnThenMove;
    Matrix4 moveThenTurn;
    MatrixRotationZ(&quarter, Pi / 2.0f);
    MatrixTranslation(&t, 1.0f, 0.0f, 0.0f);
    MatrixMultiply(&turnThenMove, &quarter, &t);
    MatrixMultiply(&moveThenTurn, &t, &quarter);
    const Row origin = {0.0f, 0.0f, 0.0f, 1.0f};
    const Row a = Transform(origin, turnThenMove);
    const Row b = Transform(origin, moveThenTurn);
    EXPECT_TRUE(NearUlps(a[0], 1.0f) && NearUlps(a[1], 0.0f));
    EXPECT_TRUE(NearUlps(b[0], 0.0f) && NearUlps(b[1], 1.0f));
}

// The scene's projection: fovY 1.0472, aspect 0.75, zn 1, zf 100.
TEST(MatrixPerspective, SceneArgumentsGiveKnownElementsAndZerosElsewhere) {
    const float fovY = 1.0472f;
    const float aspect = 0.75f;
    const Matrix4 rh = BuildOverGarbage(
        [&](Matrix4* out) { return MatrixPerspectiveFovRH(out, fovY, aspect, 1.0f, 100.0f); });
    const Matrix4 lh = BuildOverGarbage(
        [&](Matrix4* out) { return MatrixPerspectiveFovLH(out, fovY, aspect, 1.0f, 100.0f); });

    // The expected values to six decimals: yScale = cot(0.5236) = 1.732046, xScale = 2.309395.
    const float tolerance = 1.5e-6f;
    for (const Matrix4* m : {&rh, &lh}) {
        EXPECT_NEAR(At(*m, 1, 1), 0.866028f, tolerance);
        EXPECT_NEAR(At(*m, 2, 2), 1.154704f, tolerance);
        EXPECT_NEAR(At(*m, 4, 3), -1.010101f, tolerance);
    }
    EXPECT_NEAR(At(rh, 3, 3), -1.010101f, tolerance);
    EXPECT_EQ(At(rh, 3, 4), -1.0f);
    EXPECT_NEAR(At(lh, 3, 3), 1.010101f, tolerance);
    EXPECT_EQ(At(lh, 3, 4), 1.0f);

    // Everything else is zero, m44 included, and the two differ in m33 and m34 only.
    for (int i = 0; i < 16; ++i) {
        if (i == 0 || i == 5 || i == 10 || i == 11 || i == 14) {
            if (i != 10 && i != 11) {
                EXPECT_TRUE(SameBits(rh.m[i], lh.m[i])) << "index " << i;
            }
            continue;
        }
        EXPECT_TRUE(SameBits(rh.m[i], 0.0f)) << "right-handed, index " << i;
        EXPECT_TRUE(SameBits(lh.m[i], 0.0f)) << "left-handed, index " << i;
    }
}

struct PerspectiveCase {
    const char* name;
    float fovY;
    float aspect;
    float zn;
    float zf;
};

class MatrixPerspectiveForm : public ::testing::TestWithParam<PerspectiveCase> {};

// The diagonal is 2*zn divided by the scale, so m11 / m22 is the aspect and the depth row maps
// zn and zf onto 0 and 1 (both handednesses, with the sign of z each one looks down).
TEST_P(MatrixPerspectiveForm, DiagonalIsTwiceNearOverScaleAndDepthSpansZeroToOne) {
    const PerspectiveCase p = GetParam();
    Matrix4 rh;
    Matrix4 lh;
    MatrixPerspectiveFovRH(&rh, p.fovY, p.aspect, p.zn, p.zf);
    MatrixPerspectiveFovLH(&lh, p.fovY, p.aspect, p.zn, p.zf);

    const float yScale = 1.0f / std::tan(p.fovY / 2.0f);
    for (const Matrix4* m : {&rh, &lh}) {
        EXPECT_TRUE(NearUlps(At(*m, 1, 1) / At(*m, 2, 2), p.aspect, 8));
        EXPECT_TRUE(NearUlps(At(*m, 2, 2), 2.0f * p.zn / yScale, 8));
        EXPECT_EQ(At(*m, 4, 4), 0.0f);
    }

    for (float z : {p.zn, p.zf}) {
        const float expectedDepth = z == p.zn ? 0.0f : 1.0f;
        const Row clipRH = Transform({0.0f, 0.0f, -z, 1.0f}, rh);
        const Row clipLH = Transform({0.0f, 0.0f, z, 1.0f}, lh);
        EXPECT_TRUE(NearUlps(clipRH[3], z));
        EXPECT_TRUE(NearUlps(clipLH[3], z));
        EXPECT_NEAR(clipRH[2] / clipRH[3], expectedDepth, 1e-5f);
        EXPECT_NEAR(clipLH[2] / clipLH[3], expectedDepth, 1e-5f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, MatrixPerspectiveForm,
    ::testing::Values(PerspectiveCase{"TheScenes", 1.0472f, 0.75f, 1.0f, 100.0f},
                      PerspectiveCase{"Widescreen", 0.5f, 1.7777778f, 0.1f, 1000.0f},
                      PerspectiveCase{"WideAngleShallow", 2.5f, 1.0f, 3.0f, 7.0f},
                      PerspectiveCase{"Tall", 1.0f, 0.25f, 10.0f, 20.0f}),
    CaseName{});

TEST(MatrixPerspective, EqualNearAndFarGiveNonFiniteDepthElements) {
    Matrix4 rh;
    Matrix4 lh;
    MatrixPerspectiveFovRH(&rh, 1.0f, 1.0f, 5.0f, 5.0f);
    MatrixPerspectiveFovLH(&lh, 1.0f, 1.0f, 5.0f, 5.0f);
    for (const Matrix4* m : {&rh, &lh}) {
        EXPECT_FALSE(std::isfinite(At(*m, 3, 3)));
        EXPECT_FALSE(std::isfinite(At(*m, 4, 3)));
        EXPECT_TRUE(std::isfinite(At(*m, 1, 1)));
    }
}

// The version macros follow the release version (the newest entry of dist/debian/changelog),
// and the one number orders versions as #if needs.
TEST(MathVersion, MacrosGiveTheReleaseVersion) {
    EXPECT_EQ(QUORVEL_MATH_VERSION_MAJOR, QUORVEL_RELEASE_VERSION_MAJOR);
    EXPECT_EQ(QUORVEL_MATH_VERSION_MINOR, QUORVEL_RELEASE_VERSION_MINOR);
    EXPECT_EQ(QUORVEL_MATH_VERSION_PATCH, QUORVEL_RELEASE_VERSION_PATCH);
    EXPECT_EQ(QUORVEL_MATH_VERSION, QUORVEL_RELEASE_VERSION_MAJOR * 10000 +
                                        QUORVEL_RELEASE_VERSION_MINOR * 100 +
                                        QUORVEL_RELEASE_VERSION_PATCH);
}

} // namespace

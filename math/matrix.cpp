// 4x4 matrix builders; see matrix.h for the conventions.
#include "matrix.h"

#include "sincos.h"

using quorvel_math_detail::CosSin;
using quorvel_math_detail::CosSinHuge;
using quorvel_math_detail::CosSinModerate;
using quorvel_math_detail::CosSinSmall;
using quorvel_math_detail::FloatLanes;
using quorvel_math_detail::HugeBits;
using quorvel_math_detail::QuarterPiBits;

namespace {

// The library's product matrix: MatrixMultiply finishes the whole product before it writes the
// caller's output (so that the output may be one of the factors) and leaves it here as well. It
// lives for the whole run; MatrixMultiply is therefore not reentrant.
Matrix4 MultiplyScratch;

// Half of the field of view is taken with this stored 32-bit factor.
const float HalfAngleFactor = 0.5f;

void SetZero(Matrix4* out) {
    for (float& element : out->m) {
        element = 0.0f;
    }
}

// Shared by both perspective builders, which differ only in m33 and m34.
Matrix4* Perspective(Matrix4* out, float fovY, float aspect, float zn, float zf, bool leftHanded) {
    const FloatLanes cosSin = CosSin(fovY * HalfAngleFactor);
    const float yScale = cosSin[0] / cosSin[1];
    const float xScale = yScale / aspect;

    SetZero(out);
    out->m[0] = (zn + zn) / xScale; // m11
    out->m[5] = (zn + zn) / yScale; // m22
    if (leftHanded) {
        out->m[10] = zf / (zf - zn); // m33
        out->m[11] = 1.0f;           // m34
    } else {
        out->m[10] = zf / (zn - zf); // m33
        out->m[11] = -1.0f;          // m34
    }
    out->m[14] = zf * zn / (zn - zf); // m43
    return out;
}

// The rotations: all sixteen elements zero, then the two ones, the cosine twice, the sine and
// its negation.
Matrix4* FillRotationX(Matrix4* out, FloatLanes cosSin) {
    SetZero(out);
    out->m[0] = 1.0f;       // m11
    out->m[15] = 1.0f;      // m44
    out->m[5] = cosSin[0];  // m22
    out->m[10] = cosSin[0]; // m33
    out->m[6] = cosSin[1];  // m23
    out->m[9] = -cosSin[1]; // m32
    return out;
}

Matrix4* FillRotationY(Matrix4* out, FloatLanes cosSin) {
    SetZero(out);
    out->m[5] = 1.0f;       // m22
    out->m[15] = 1.0f;      // m44
    out->m[0] = cosSin[0];  // m11
    out->m[10] = cosSin[0]; // m33
    out->m[8] = cosSin[1];  // m31
    out->m[2] = -cosSin[1]; // m13
    return out;
}

Matrix4* FillRotationZ(Matrix4* out, FloatLanes cosSin) {
    SetZero(out);
    out->m[10] = 1.0f;      // m33
    out->m[15] = 1.0f;      // m44
    out->m[0] = cosSin[0];  // m11
    out->m[5] = cosSin[0];  // m22
    out->m[1] = cosSin[1];  // m12
    out->m[4] = -cosSin[1]; // m21
    return out;
}

using Fill = Matrix4* (*)(Matrix4*, FloatLanes);

template <Fill Place>
[[gnu::noinline]] Matrix4* HugeRotation(Matrix4* out, float angle, std::uint32_t bits) {
    return Place(out, CosSinHuge(angle, bits));
}

// A rotation from CosSin's paths, taken apart so that the path of huge angles, which calls
// out, is a tail call of its own: the paths of smaller angles then need no stack frame.
template <Fill Place>
Matrix4* Rotation(Matrix4* out, float angle) {
    const std::uint32_t bits = quorvel_math_detail::BitsOf(angle);
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    if (magnitude < QuarterPiBits) [[likely]] {
        return Place(out, CosSinSmall(angle, bits));
    }
    if (magnitude < HugeBits) {
        return Place(out, CosSinModerate(angle, bits));
    }
    return HugeRotation<Place>(out, angle, bits);
}

} // namespace

Matrix4* MatrixTranslation(Matrix4* out, float x, float y, float z) {
    SetZero(out);
    out->m[0] = 1.0f;  // m11
    out->m[5] = 1.0f;  // m22
    out->m[10] = 1.0f; // m33
    out->m[15] = 1.0f; // m44
    out->m[12] = x;    // m41
    out->m[13] = y;    // m42
    out->m[14] = z;    // m43
    return out;
}

Matrix4* MatrixRotationX(Matrix4* out, float angle) {
    return Rotation<FillRotationX>(out, angle);
}

Matrix4* MatrixRotationY(Matrix4* out, float angle) {
    return Rotation<FillRotationY>(out, angle);
}

Matrix4* MatrixRotationZ(Matrix4* out, float angle) {
    return Rotation<FillRotationZ>(out, angle);
}

Matrix4* MatrixMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b) {
    // Local copies of the factors tell the compiler that storing the product cannot change
    // them, so the sixteen sums are free to be scheduled (and vectorised) together.
    const Matrix4 fa = *a;
    const Matrix4 fb = *b;
    const float* A = fa.m;
    const float* B = fb.m;
    Matrix4 product;
    float* P = product.m;

    // P_rc = a_r1*b_1c + a_r2*b_2c + a_r3*b_3c + a_r4*b_4c, summed left to right.
    P[0] = A[0] * B[0] + A[1] * B[4] + A[2] * B[8] + A[3] * B[12];
    P[1] = A[0] * B[1] + A[1] * B[5] + A[2] * B[9] + A[3] * B[13];
    P[2] = A[0] * B[2] + A[1] * B[6] + A[2] * B[10] + A[3] * B[14];
    P[3] = A[0] * B[3] + A[1] * B[7] + A[2] * B[11] + A[3] * B[15];

    P[4] = A[4] * B[0] + A[5] * B[4] + A[6] * B[8] + A[7] * B[12];
    P[5] = A[4] * B[1] + A[5] * B[5] + A[6] * B[9] + A[7] * B[13];
    P[6] = A[4] * B[2] + A[5] * B[6] + A[6] * B[10] + A[7] * B[14];
    P[7] = A[4] * B[3] + A[5] * B[7] + A[6] * B[11] + A[7] * B[15];

    P[8] = A[8] * B[0] + A[9] * B[4] + A[10] * B[8] + A[11] * B[12];
    P[9] = A[8] * B[1] + A[9] * B[5] + A[10] * B[9] + A[11] * B[13];
    P[10] = A[8] * B[2] + A[9] * B[6] + A[10] * B[10] + A[11] * B[14];
    P[11] = A[8] * B[3] + A[9] * B[7] + A[10] * B[11] + A[11] * B[15];

    P[12] = A[12] * B[0] + A[13] * B[4] + A[14] * B[8] + A[15] * B[12];
    P[13] = A[12] * B[1] + A[13] * B[5] + A[14] * B[9] + A[15] * B[13];
    P[14] = A[12] * B[2] + A[13] * B[6] + A[14] * B[10] + A[15] * B[14];
    P[15] = A[12] * B[3] + A[13] * B[7] + A[14] * B[11] + A[15] * B[15];

    // The finished product goes to the scratch matrix and, element for element the same, to out;
    // out is written only now, after every element of a and b has been read.
    MultiplyScratch = product;
    *out = product;
    return out;
}

Matrix4* MatrixPerspectiveFovLH(Matrix4* out, float fovY, float aspect, float zn, float zf) {
    return Perspective(out, fovY, aspect, zn, zf, true);
}

Matrix4* MatrixPerspectiveFovRH(Matrix4* out, float fovY, float aspect, float zn, float zf) {
    return Perspective(out, fovY, aspect, zn, zf, false);
}

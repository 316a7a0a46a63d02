// 4x4 matrix builders; see matrix.h for the conventions.
#include "matrix.h"

#include "scalar.h"

using quorvel_math_detail::RoundToFloat;
using quorvel_math_detail::SinCos;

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
    const float h = fovY * HalfAngleFactor;
    float s;
    float c;
    SinCos(h, &s, &c);
    const float yScale = RoundToFloat(c / s);
    const float xScale = RoundToFloat(yScale / aspect);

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
    float s;
    float c;
    SinCos(angle, &s, &c);
    SetZero(out);
    out->m[0] = 1.0f;  // m11
    out->m[15] = 1.0f; // m44
    out->m[5] = c;     // m22
    out->m[10] = c;    // m33
    out->m[6] = s;     // m23
    out->m[9] = -s;    // m32
    return out;
}

Matrix4* MatrixRotationY(Matrix4* out, float angle) {
    float s;
    float c;
    SinCos(angle, &s, &c);
    SetZero(out);
    out->m[5] = 1.0f;  // m22
    out->m[15] = 1.0f; // m44
    out->m[0] = c;     // m11
    out->m[10] = c;    // m33
    out->m[8] = s;     // m31
    out->m[2] = -s;    // m13
    return out;
}

Matrix4* MatrixRotationZ(Matrix4* out, float angle) {
    float s;
    float c;
    SinCos(angle, &s, &c);
    SetZero(out);
    out->m[10] = 1.0f; // m33
    out->m[15] = 1.0f; // m44
    out->m[0] = c;     // m11
    out->m[5] = c;     // m22
    out->m[1] = s;     // m12
    out->m[4] = -s;    // m21
    return out;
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

// Three-component vector operations and look-at views. (Interface fixed; to follow.)
#pragma once

#include "math/matrix.h"

struct Vector3 {
    float x;
    float y;
    float z;
};

Vector3* Vec3Add(Vector3* out, const Vector3* a, const Vector3* b);
Vector3* Vec3Subtract(Vector3* out, const Vector3* a, const Vector3* b);
Vector3* Vec3Cross(Vector3* out, const Vector3* a, const Vector3* b);
float Vec3Dot(const Vector3* a, const Vector3* b);
Vector3* Vec3Normalize(Vector3* out, const Vector3* v);
Matrix4* MatrixLookAtLH(Matrix4* out, const Vector3* eye, const Vector3* at, const Vector3* up);
Matrix4* MatrixLookAtRH(Matrix4* out, const Vector3* eye, const Vector3* at, const Vector3* up);

// Vector operations and look-at views; see vector.h for the conventions.
#include "math/vector.h"

#include <cmath>

namespace {

// Working vectors of the look-at builders, shared by both and overwritten by every call. They
// live for the whole run; the look-at builders are therefore not reentrant.
struct LookAtVectors {
    Vector3 XAxis;
    Vector3 YAxis;
    Vector3 ZAxis;
    Vector3 Temp;
};
LookAtVectors LookAtScratch;

// Fills out as a view matrix whose columns are the three axes, with the eye moved to the origin.
Matrix4* FillView(Matrix4* out, const Vector3* x, const Vector3* y, const Vector3* z,
                  const Vector3* eye) {
    // The fourth row is computed first so that storing the matrix cannot disturb the eye.
    const float tx = -Vec3Dot(x, eye);
    const float ty = -Vec3Dot(y, eye);
    const float tz = -Vec3Dot(z, eye);
    const Vector3 xa = *x;
    const Vector3 ya = *y;
    const Vector3 za = *z;

    out->m[0] = xa.x;
    out->m[1] = ya.x;
    out->m[2] = za.x;
    out->m[3] = 0.0f;

    out->m[4] = xa.y;
    out->m[5] = ya.y;
    out->m[6] = za.y;
    out->m[7] = 0.0f;

    out->m[8] = xa.z;
    out->m[9] = ya.z;
    out->m[10] = za.z;
    out->m[11] = 0.0f;

    out->m[12] = tx;
    out->m[13] = ty;
    out->m[14] = tz;
    out->m[15] = 1.0f;
    return out;
}

// The steps after the viewing direction is in Temp: both handedness variants share them.
Matrix4* LookAtFromTemp(Matrix4* out, const Vector3* eye, const Vector3* up) {
    LookAtVectors& s = LookAtScratch;
    Vec3Normalize(&s.ZAxis, &s.Temp);
    Vec3Cross(&s.Temp, up, &s.ZAxis);
    Vec3Normalize(&s.XAxis, &s.Temp);
    Vec3Cross(&s.YAxis, &s.ZAxis, &s.XAxis);
    return FillView(out, &s.XAxis, &s.YAxis, &s.ZAxis, eye);
}

} // namespace

Vector3* Vec3Add(Vector3* out, const Vector3* a, const Vector3* b) {
    out->x = a->x + b->x;
    out->y = a->y + b->y;
    out->z = a->z + b->z;
    return out;
}

Vector3* Vec3Subtract(Vector3* out, const Vector3* a, const Vector3* b) {
    out->x = a->x - b->x;
    out->y = a->y - b->y;
    out->z = a->z - b->z;
    return out;
}

Vector3* Vec3Cross(Vector3* out, const Vector3* a, const Vector3* b) {
    // All three components before any store, so that out may be a or b.
    const float x = a->y * b->z - a->z * b->y;
    const float y = a->z * b->x - a->x * b->z;
    const float z = a->x * b->y - a->y * b->x;
    out->x = x;
    out->y = y;
    out->z = z;
    return out;
}

float Vec3Dot(const Vector3* a, const Vector3* b) {
    return (a->z * b->z + a->y * b->y) + a->x * b->x;
}

Vector3* Vec3Normalize(Vector3* out, const Vector3* v) {
    const float length = std::sqrt((v->x * v->x + v->y * v->y) + v->z * v->z);
    out->x = v->x / length;
    out->y = v->y / length;
    out->z = v->z / length;
    return out;
}

Matrix4* MatrixLookAtLH(Matrix4* out, const Vector3* eye, const Vector3* at, const Vector3* up) {
    Vec3Subtract(&LookAtScratch.Temp, at, eye);
    return LookAtFromTemp(out, eye, up);
}

Matrix4* MatrixLookAtRH(Matrix4* out, const Vector3* eye, const Vector3* at, const Vector3* up) {
    Vec3Subtract(&LookAtScratch.Temp, eye, at);
    return LookAtFromTemp(out, eye, up);
}

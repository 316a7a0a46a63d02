// Vector operations and look-at views; see vector.h for the conventions.
#include "vector.h"

#include "scalar.h"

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

// Both handednesses: the viewing direction is to - from (at - eye for left-handed, eye - at for
// right-handed); every later step is shared. The steps run on locals, which the compiler can keep
// in registers; the shared working vectors receive the same values once they are complete.
[[gnu::always_inline]] inline Matrix4* LookAt(Matrix4* out, const Vector3* eye, const Vector3* from,
                                              const Vector3* to, const Vector3* up) {
    Vector3 temp;
    Vector3 zAxis;
    Vector3 xAxis;
    Vector3 yAxis;
    Vec3Subtract(&temp, to, from);
    Vec3Normalize(&zAxis, &temp);
    Vec3Cross(&temp, up, &zAxis);
    Vec3Normalize(&xAxis, &temp);
    Vec3Cross(&yAxis, &zAxis, &xAxis);
    LookAtScratch = LookAtVectors{xAxis, yAxis, zAxis, temp};
    return FillView(out, &xAxis, &yAxis, &zAxis, eye);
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
#if defined(__GNUC__) && defined(__SSE__)
    // The three quotients are independent: as the lanes of one vector (the fourth a padding
    // zero) they take a single SIMD division, each lane still the correctly rounded quotient of
    // its own component.
    typedef float Lanes __attribute__((vector_size(16)));
    const Lanes quotients = Lanes{v->x, v->y, v->z, 0.0f} / length;
    out->x = quotients[0];
    out->y = quotients[1];
    out->z = quotients[2];
#else
    out->x = v->x / length;
    out->y = v->y / length;
    out->z = v->z / length;
#endif
    return out;
}

Matrix4* MatrixLookAtLH(Matrix4* out, const Vector3* eye, const Vector3* at, const Vector3* up) {
    return LookAt(out, eye, eye, at, up);
}

Matrix4* MatrixLookAtRH(Matrix4* out, const Vector3* eye, const Vector3* at, const Vector3* up) {
    return LookAt(out, eye, at, eye, up);
}

// Vector operations and look-at views; see vector.h for the conventions.
//
// The normalisation and the look-at views work on a vector as the first three lanes of a
// four-float SIMD vector, the fourth a padding zero: every lane is the same IEEE operation on the
// same operands as the component alone, in the documented order, so the results are those of the
// operations written component by component. The sum, difference and cross product are written
// component by component, which the compilers vectorise as well as by hand. Each operation reads
// all of its inputs before it stores anything.
#include "detail/scalar.h" // first: it sets how everything after it is compiled

#include "vector.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel {
namespace math {

namespace {

typedef float Lanes __attribute__((vector_size(16)));

#if defined(__SSE2__)
// Whole SSE registers, and eight-byte loads and stores of a vector's x and y, which the
// compilers' SSE types may make of any object.
inline __m128 Ps(Lanes v) {
    return reinterpret_cast<__m128>(v);
}

inline Lanes FromPs(__m128 v) {
    return reinterpret_cast<Lanes>(v);
}

inline __m128 LoadXY(const Vector3* v) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)));
}

inline void StoreXY(Vector3* out, __m128 xy) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_castps_si128(xy));
}
#endif

inline Lanes Load(const Vector3* v) {
#if defined(__SSE2__)
    return FromPs(_mm_movelh_ps(LoadXY(v), _mm_load_ss(&v->z)));
#else
    return Lanes{v->x, v->y, v->z, 0.0f};
#endif
}

inline void Store(Vector3* out, Lanes v) {
#if defined(__SSE2__)
    StoreXY(out, Ps(v));
    _mm_store_ss(&out->z, _mm_movehl_ps(Ps(v), Ps(v)));
#else
    out->x = v[0];
    out->y = v[1];
    out->z = v[2];
#endif
}

// (a.y*b.z - a.z*b.y, a.z*b.x - a.x*b.z, a.x*b.y - a.y*b.x): each lane of a * b.yzx - a.yzx * b
// is one of these differences (z, x, y in turn), so turning it once more puts them in order.
inline Lanes Cross(Lanes a, Lanes b) {
    const Lanes ayzx = __builtin_shufflevector(a, a, 1, 2, 0, 3);
    const Lanes byzx = __builtin_shufflevector(b, b, 1, 2, 0, 3);
    const Lanes zxy = a * byzx - ayzx * b;
    return __builtin_shufflevector(zxy, zxy, 1, 2, 0, 3);
}

// v / sqrt((x*x + y*y) + z*z), each lane divided on its own.
inline Lanes Normalized(Lanes v) {
    const Lanes squares = v * v;
    const float length = std::sqrt((squares[0] + squares[1]) + squares[2]);
    return v / length;
}

// The view matrix whose first three columns are the axes, with the eye moved to the origin:
// rows 1 to 3 are the axes' x, y and z components side by side (the axes transposed), row 4 the
// negated dot products of each axis with the eye. The three dot products are summed as the lanes
// of the transposed rows: ((row 3 * eye.z + row 2 * eye.y) + row 1 * eye.x) has in each lane
// (axis.z*eye.z + axis.y*eye.y) + axis.x*eye.x.
inline Matrix4* FillView(Matrix4* out, Lanes x, Lanes y, Lanes z, Lanes eye) {
    const Lanes zero = {};
    const Lanes xyLow = __builtin_shufflevector(x, y, 0, 4, 1, 5);  // x.x y.x x.y y.y
    const Lanes xyHigh = __builtin_shufflevector(x, y, 2, 6, 3, 7); // x.z y.z 0 0
    const Lanes zLow = __builtin_shufflevector(z, zero, 0, 4, 1, 5);
    const Lanes zHigh = __builtin_shufflevector(z, zero, 2, 6, 3, 7);
    const Lanes row1 = __builtin_shufflevector(xyLow, zLow, 0, 1, 4, 5);
    const Lanes row2 = __builtin_shufflevector(xyLow, zLow, 2, 3, 6, 7);
    const Lanes row3 = __builtin_shufflevector(xyHigh, zHigh, 0, 1, 4, 5);
    const Lanes dots = (row3 * eye[2] + row2 * eye[1]) + row1 * eye[0];
    const Lanes one = {0.0f, 0.0f, 0.0f, 1.0f};
    const Lanes row4 = __builtin_shufflevector(-dots, one, 0, 1, 2, 7);
    std::memcpy(out->m, &row1, sizeof row1);
    std::memcpy(out->m + 4, &row2, sizeof row2);
    std::memcpy(out->m + 8, &row3, sizeof row3);
    std::memcpy(out->m + 12, &row4, sizeof row4);
    return out;
}

// Both handednesses: the viewing direction is to - from (at - eye for left-handed, eye - at for
// right-handed); every later step is shared: z = the direction normalised, x = up x z
// normalised, y = z x x (not normalised again).
inline Matrix4* LookAt(Matrix4* out, const Vector3* eye, const Vector3* from, const Vector3* to,
                       const Vector3* up) {
    const Lanes e = Load(eye);
    const Lanes zAxis = Normalized(Load(to) - Load(from));
    const Lanes xAxis = Normalized(Cross(Load(up), zAxis));
    const Lanes yAxis = Cross(zAxis, xAxis);
    return FillView(out, xAxis, yAxis, zAxis, e);
}

} // namespace

// The sum and the difference component by component, every component read before any is
// stored (so that out may be a or b): the compilers take x and y as two lanes and z on its own.
Vector3* Vec3Add(Vector3* out, const Vector3* a, const Vector3* b) {
    const float x = a->x + b->x;
    const float y = a->y + b->y;
    const float z = a->z + b->z;
    out->x = x;
    out->y = y;
    out->z = z;
    return out;
}

Vector3* Vec3Subtract(Vector3* out, const Vector3* a, const Vector3* b) {
    const float x = a->x - b->x;
    const float y = a->y - b->y;
    const float z = a->z - b->z;
    out->x = x;
    out->y = y;
    out->z = z;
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
    Store(out, Normalized(Load(v)));
    return out;
}

Matrix4* MatrixLookAtLH(Matrix4* out, const Vector3* eye, const Vector3* at, const Vector3* up) {
    return LookAt(out, eye, eye, at, up);
}

Matrix4* MatrixLookAtRH(Matrix4* out, const Vector3* eye, const Vector3* at, const Vector3* up) {
    return LookAt(out, eye, at, eye, up);
}

} // namespace math
} // namespace quorvel

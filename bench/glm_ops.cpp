// GLM's own implementations of what the math library computes, and the C library's sine and
// cosine in the library's rotation builder, wrapped as out-of-line calls. Each wrapper starts on
// a boundary of 64 bytes, as the library's functions do (math/CMakeLists.txt): for calls of a few
// nanoseconds, where a function happens to lie against the processor's fetch boundaries would
// otherwise weigh as much as what it computes.
#include "glm_ops.h"

#include <cmath>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/gtx/euler_angles.hpp>

namespace glmops {

[[gnu::aligned(64)]] void Translation(glm::mat4* out, float x, float y, float z) {
    *out = glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z));
}

// The single-axis rotations: cosine and sine of one angle placed into an identity.
[[gnu::aligned(64)]] void RotationX(glm::mat4* out, float angle) {
    *out = glm::eulerAngleX(angle);
}

[[gnu::aligned(64)]] void RotationY(glm::mat4* out, float angle) {
    *out = glm::eulerAngleY(angle);
}

[[gnu::aligned(64)]] void RotationZ(glm::mat4* out, float angle) {
    *out = glm::eulerAngleZ(angle);
}

[[gnu::aligned(64)]] void Multiply(glm::mat4* out, const glm::mat4* a, const glm::mat4* b) {
    *out = *b * *a;
}

[[gnu::aligned(64)]] void PerspectiveLH(glm::mat4* out, float fovY, float aspect, float zn,
                                        float zf) {
    *out = glm::perspectiveLH_ZO(fovY, aspect, zn, zf);
}

[[gnu::aligned(64)]] void PerspectiveRH(glm::mat4* out, float fovY, float aspect, float zn,
                                        float zf) {
    *out = glm::perspectiveRH_ZO(fovY, aspect, zn, zf);
}

[[gnu::aligned(64)]] void LookAtLH(glm::mat4* out, const glm::vec3* eye, const glm::vec3* at,
                                   const glm::vec3* up) {
    *out = glm::lookAtLH(*eye, *at, *up);
}

[[gnu::aligned(64)]] void LookAtRH(glm::mat4* out, const glm::vec3* eye, const glm::vec3* at,
                                   const glm::vec3* up) {
    *out = glm::lookAtRH(*eye, *at, *up);
}

[[gnu::aligned(64)]] void Add(glm::vec3* out, const glm::vec3* a, const glm::vec3* b) {
    *out = *a + *b;
}

[[gnu::aligned(64)]] void Subtract(glm::vec3* out, const glm::vec3* a, const glm::vec3* b) {
    *out = *a - *b;
}

[[gnu::aligned(64)]] void Cross(glm::vec3* out, const glm::vec3* a, const glm::vec3* b) {
    *out = glm::cross(*a, *b);
}

[[gnu::aligned(64)]] float Dot(const glm::vec3* a, const glm::vec3* b) {
    return glm::dot(*a, *b);
}

[[gnu::aligned(64)]] void Normalize(glm::vec3* out, const glm::vec3* v) {
    *out = glm::normalize(*v);
}

} // namespace glmops

// The library's own matrix fill comes last: its internal headers switch contraction off for the
// rest of the source they are included in, which must not touch GLM's code above.
#include "detail/builders.h"

namespace libcops {

[[gnu::aligned(64)]] quorvel::math::Matrix4* RotationX(quorvel::math::Matrix4* out, float angle) {
    float s;
    float c;
    ::sincosf(angle, &s, &c);
    return quorvel::math::detail::FillRotationX(
        out, quorvel::math::detail::FloatLanes{c, s, 0.0f, 0.0f});
}

} // namespace libcops

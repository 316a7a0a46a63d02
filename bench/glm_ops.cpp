// GLM's own implementations of what the math library computes, and the C library's sine and
// cosine in the library's rotation builder, wrapped as out-of-line calls.
#include "glm_ops.h"

#include <cmath>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/gtx/euler_angles.hpp>

namespace glmops {

void Translation(glm::mat4* out, float x, float y, float z) {
    *out = glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z));
}

// The single-axis rotations: cosine and sine of one angle placed into an identity.
void RotationX(glm::mat4* out, float angle) {
    *out = glm::eulerAngleX(angle);
}

void RotationY(glm::mat4* out, float angle) {
    *out = glm::eulerAngleY(angle);
}

void RotationZ(glm::mat4* out, float angle) {
    *out = glm::eulerAngleZ(angle);
}

void Multiply(glm::mat4* out, const glm::mat4* a, const glm::mat4* b) {
    *out = *b * *a;
}

void LookAtLH(glm::mat4* out, const glm::vec3* eye, const glm::vec3* at, const glm::vec3* up) {
    *out = glm::lookAtLH(*eye, *at, *up);
}

void LookAtRH(glm::mat4* out, const glm::vec3* eye, const glm::vec3* at, const glm::vec3* up) {
    *out = glm::lookAtRH(*eye, *at, *up);
}

void Normalize(glm::vec3* out, const glm::vec3* v) {
    *out = glm::normalize(*v);
}

void Cross(glm::vec3* out, const glm::vec3* a, const glm::vec3* b) {
    *out = glm::cross(*a, *b);
}

float Dot(const glm::vec3* a, const glm::vec3* b) {
    return glm::dot(*a, *b);
}

} // namespace glmops

namespace libcops {

Matrix4* RotationX(Matrix4* out, float angle) {
    float s;
    float c;
    ::sincosf(angle, &s, &c);
    for (float& element : out->m) {
        element = 0.0f;
    }
    out->m[0] = 1.0f;  // m11
    out->m[15] = 1.0f; // m44
    out->m[5] = c;     // m22
    out->m[10] = c;    // m33
    out->m[6] = s;     // m23
    out->m[9] = -s;    // m32
    return out;
}

} // namespace libcops

// What the math library is measured against, each behind an out-of-line call with the same shape
// as the library's own: output pointer first, inputs by pointer or value. GLM's version of every
// public operation, and the library's rotation builder on the C library's sincosf.
#pragma once

#include "matrix.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace glmops {

void Translation(glm::mat4* out, float x, float y, float z);
void RotationX(glm::mat4* out, float angle);
void RotationY(glm::mat4* out, float angle);
void RotationZ(glm::mat4* out, float angle);
// GLM is column-major: the row-major product a x b has the memory of GLM's b * a.
void Multiply(glm::mat4* out, const glm::mat4* a, const glm::mat4* b);
// GLM's projections with depth from 0 to 1, as Direct3D's: the same work (a tangent or a sine
// and cosine of half the field of view, then a few quotients), in GLM's textbook form.
void PerspectiveLH(glm::mat4* out, float fovY, float aspect, float zn, float zf);
void PerspectiveRH(glm::mat4* out, float fovY, float aspect, float zn, float zf);
void LookAtLH(glm::mat4* out, const glm::vec3* eye, const glm::vec3* at, const glm::vec3* up);
void LookAtRH(glm::mat4* out, const glm::vec3* eye, const glm::vec3* at, const glm::vec3* up);
void Add(glm::vec3* out, const glm::vec3* a, const glm::vec3* b);
void Subtract(glm::vec3* out, const glm::vec3* a, const glm::vec3* b);
void Cross(glm::vec3* out, const glm::vec3* a, const glm::vec3* b);
float Dot(const glm::vec3* a, const glm::vec3* b);
void Normalize(glm::vec3* out, const glm::vec3* v);

} // namespace glmops

namespace libcops {

// MatrixRotationX's own steps, its matrix filled by the same code, on the C library's sincosf
// instead of the library's sine and cosine.
quorvel::math::Matrix4* RotationX(quorvel::math::Matrix4* out, float angle);

} // namespace libcops

// The operations that the math library is measured against, each behind an out-of-line call with
// the same shape as ours: output pointer first, inputs by pointer or value. GLM's, and a rotation
// built on the C library's sincosf.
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
void LookAtLH(glm::mat4* out, const glm::vec3* eye, const glm::vec3* at, const glm::vec3* up);
void LookAtRH(glm::mat4* out, const glm::vec3* eye, const glm::vec3* at, const glm::vec3* up);
void Normalize(glm::vec3* out, const glm::vec3* v);
void Cross(glm::vec3* out, const glm::vec3* a, const glm::vec3* b);
float Dot(const glm::vec3* a, const glm::vec3* b);

} // namespace glmops

namespace libcops {

// MatrixRotationX's own steps on the C library's sincosf instead of the library's sine and cosine.
Matrix4* RotationX(Matrix4* out, float angle);

} // namespace libcops

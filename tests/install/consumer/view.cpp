// Links the static math library into a shared object, which its code must be built for
// (position-independent).
#include "view.h"

#include <quorvel/math/matrix.h>
#include <quorvel/math/vector.h>

float ViewDepth(float eyeZ, float shift) {
    using namespace quorvel::math;
    const Vector3 eye = {0.0f, 0.0f, eyeZ};
    const Vector3 at = {0.0f, 0.0f, 0.0f};
    const Vector3 up = {0.0f, 1.0f, 0.0f};
    Matrix4 view;
    MatrixLookAtLH(&view, &eye, &at, &up);
    Matrix4 translation;
    MatrixTranslation(&translation, 0.0f, 0.0f, shift);
    Matrix4 product;
    MatrixMultiply(&product, &view, &translation);
    return product.m[14];
}

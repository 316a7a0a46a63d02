// Uses the installed math library through its documented include paths, beside a Vector3 and a
// Vec3Add of the program's own in the global namespace (the library's are in quorvel::math), and
// through the shared object that links it too. Checks a few results that only the real library
// computes, and the version macro.
#include "view.h"

#include <quorvel/math/matrix.h>
#include <quorvel/math/vector.h>

#include <cstdio>

#if !defined(QUORVEL_MATH_VERSION) || QUORVEL_MATH_VERSION < 10000
#error "the library's version macro is missing or below 1.0.0"
#endif

// The program's own vector type and sum, with the library's names.
struct Vector3 {
    double x;
    double y;
    double z;
};

Vector3* Vec3Add(Vector3* out, const Vector3* a, const Vector3* b) {
    out->x = a->x + b->x + 1000.0; // not the library's sum
    out->y = a->y + b->y;
    out->z = a->z + b->z;
    return out;
}

static int failures = 0;

static void Expect(const char* what, double actual, double expected) {
    if (actual != expected) {
        std::printf("%s: %g, expected %g\n", what, actual, expected);
        ++failures;
    }
}

int main() {
    namespace qm = quorvel::math;

    qm::Matrix4 translation;
    qm::MatrixTranslation(&translation, 1.0f, 2.0f, 3.0f);
    Expect("translation m41", translation.m[12], 1.0);
    Expect("translation m43", translation.m[14], 3.0);

    // Row vectors: the product applies the left matrix first.
    qm::Matrix4 scaled = translation;
    scaled.m[0] = 2.0f;
    qm::Matrix4 product;
    qm::MatrixMultiply(&product, &translation, &scaled);
    Expect("product m41", product.m[12], 3.0);

    const qm::Vector3 x = {1.0f, 0.0f, 0.0f};
    const qm::Vector3 y = {0.0f, 1.0f, 0.0f};
    qm::Vector3 z;
    qm::Vec3Cross(&z, &x, &y);
    Expect("x cross y", z.z, 1.0);
    qm::Vector3 sum;
    qm::Vec3Add(&sum, &x, &y);
    Expect("the library's sum", sum.x, 1.0);

    const Vector3 a = {1.0, 2.0, 3.0};
    const Vector3 b = {0.5, 0.5, 0.5};
    Vector3 own;
    Vec3Add(&own, &a, &b);
    Expect("the program's own sum", own.x, 1001.5);

    // The eye at z = -5 maps to the origin (m43 = 5), then the translation adds 2.
    Expect("the shared object's view", ViewDepth(-5.0f, 2.0f), 7.0);

    if (failures == 0) {
        std::printf("The installed math library works, in a shared object and beside a program's "
                    "own Vector3 (version %d.%d.%d).\n",
                    QUORVEL_MATH_VERSION_MAJOR, QUORVEL_MATH_VERSION_MINOR,
                    QUORVEL_MATH_VERSION_PATCH);
    }
    return failures == 0 ? 0 : 1;
}

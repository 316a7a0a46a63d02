// Uses the installed math library through its documented include paths, and checks a few
// results that only the real library computes.
#include <quorvel/math/matrix.h>
#include <quorvel/math/vector.h>

#include <cstdio>

static int failures = 0;

static void Expect(const char* what, float actual, float expected) {
    if (actual != expected) {
        std::printf("%s: %g, expected %g\n", what, static_cast<double>(actual),
                    static_cast<double>(expected));
        ++failures;
    }
}

int main() {
    Matrix4 translation;
    MatrixTranslation(&translation, 1.0f, 2.0f, 3.0f);
    Expect("translation m41", translation.m[12], 1.0f);
    Expect("translation m43", translation.m[14], 3.0f);

    // Row vectors: the product applies the left matrix first.
    Matrix4 scaled = translation;
    scaled.m[0] = 2.0f;
    Matrix4 product;
    MatrixMultiply(&product, &translation, &scaled);
    Expect("product m41", product.m[12], 3.0f);

    const Vector3 x{1.0f, 0.0f, 0.0f};
    const Vector3 y{0.0f, 1.0f, 0.0f};
    Vector3 z;
    Vec3Cross(&z, &x, &y);
    Expect("x cross y", z.z, 1.0f);

    const Vector3 eye{0.0f, 0.0f, -5.0f};
    const Vector3 at{0.0f, 0.0f, 0.0f};
    Matrix4 view;
    MatrixLookAtLH(&view, &eye, &at, &y);
    Expect("left-handed look-at m43", view.m[14], 5.0f);

    if (failures == 0) {
        std::printf("The installed math library works.\n");
    }
    return failures == 0 ? 0 : 1;
}

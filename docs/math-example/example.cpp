// Where a camera at (0, 2, -5), looking at the origin, sees a point of a model that is moved up
// by 1: the model's world matrix times the camera's view matrix times a perspective projection,
// in Direct3D's row-vector convention (a point is a row vector on the left of each matrix).
#include <quorvel/math/matrix.h>
#include <quorvel/math/vector.h>

#include <cstdio>

// Every name of the library is in its namespace, so that a program's own Vector3 cannot collide.
using namespace quorvel::math;

namespace {

// The point (x, y, z, 1) times the matrix, divided by its w: where it lands on the screen, from
// -1 to 1 across and up, and its depth from 0 (the near plane) to 1 (the far plane).
void Project(const Matrix4& m, float x, float y, float z) {
    float out[4];
    for (int column = 0; column < 4; ++column) {
        out[column] =
            x * m.m[column] + y * m.m[4 + column] + z * m.m[8 + column] + m.m[12 + column];
    }
    std::printf("(%g, %g, %g) lands at x %.3f, y %.3f, depth %.4f\n", x, y, z, out[0] / out[3],
                out[1] / out[3], out[2] / out[3]);
}

} // namespace

int main() {
    Matrix4 world;
    MatrixTranslation(&world, 0.0f, 1.0f, 0.0f);

    const Vector3 eye{0.0f, 2.0f, -5.0f};
    const Vector3 at{0.0f, 0.0f, 0.0f};
    const Vector3 up{0.0f, 1.0f, 0.0f};
    Matrix4 view;
    MatrixLookAtLH(&view, &eye, &at, &up);

    Matrix4 projection;
    MatrixPerspectiveFovLH(&projection, 1.0472f, 4.0f / 3.0f, 1.0f, 100.0f);

    // World, then view, then projection: the left matrix of a product applies first.
    Matrix4 worldView;
    MatrixMultiply(&worldView, &world, &view);
    Matrix4 all;
    MatrixMultiply(&all, &worldView, &projection);

    Project(all, 0.0f, 0.0f, 0.0f);
    Project(all, 1.0f, 0.0f, 0.0f);
    return 0;
}

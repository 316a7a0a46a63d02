// 4x4 matrix builders. (Interface fixed; documentation and implementation to follow.)
#pragma once

struct Matrix4 {
    float m[16]; // m11 m12 m13 m14 m21 ... m44: row R, column C at index (R-1)*4 + (C-1)
};

Matrix4* MatrixTranslation(Matrix4* out, float x, float y, float z);
Matrix4* MatrixRotationX(Matrix4* out, float angle);
Matrix4* MatrixRotationY(Matrix4* out, float angle);
Matrix4* MatrixRotationZ(Matrix4* out, float angle);
Matrix4* MatrixMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b);
Matrix4* MatrixPerspectiveFovLH(Matrix4* out, float fovY, float aspect, float zn, float zf);
Matrix4* MatrixPerspectiveFovRH(Matrix4* out, float fovY, float aspect, float zn, float zf);

// Which kernel computes the sine and cosine (and the product, which the FMA kernel takes in AVX
// registers): internal to the library, not installed. The library picks one by itself on the
// first call of a rotation, a projection or the product (the fused multiply-add kernel where the
// processor and the system support it, the SSE2 kernel elsewhere); the tests and the benchmarks
// of the library's own tree use these to run and compare each kernel. Both kernels give the same
// bits for every input.
#pragma once

#include "../matrix.h"

// The fused multiply-add kernel exists in x86 builds only.
#if defined(__i386__) || defined(__x86_64__)
#define QUORVEL_MATH_FMA_KERNEL 1
#else
#define QUORVEL_MATH_FMA_KERNEL 0
#endif

namespace quorvel {
namespace math {
namespace detail {

enum class Kernel {
    Sse2, // separate products and sums in double precision: every supported processor
    Fma,  // fused multiply-adds (and the AVX encoding they come with)
};

// Whether this processor, and the system on it, can run the kernel.
bool KernelAvailable(Kernel kernel);

// The kernel that the library picks by itself here.
Kernel DefaultKernel();

// Makes every later call of every thread take the kernel; false (and nothing changed) where it
// is not available.
bool SelectKernel(Kernel kernel);

// The kernel that calls take now (picking it first if no call has yet).
Kernel SelectedKernel();

#if QUORVEL_MATH_FMA_KERNEL
// The builders that take a sine and cosine, on the fused multiply-add kernel (matrix_fma.cpp),
// each with its public builder's arguments, so that the public one passes its call on as it is
// (a jump, where the arguments are on the stack too). Only for a processor of which
// KernelAvailable(Kernel::Fma) holds.
Matrix4* FmaRotationX(Matrix4* out, float angle);
Matrix4* FmaRotationY(Matrix4* out, float angle);
Matrix4* FmaRotationZ(Matrix4* out, float angle);
Matrix4* FmaPerspectiveLH(Matrix4* out, float fovY, float aspect, float zn, float zf);
Matrix4* FmaPerspectiveRH(Matrix4* out, float fovY, float aspect, float zn, float zf);
// MatrixMultiply in AVX registers, with the same bits.
Matrix4* FmaMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b);
#endif

} // namespace detail
} // namespace math
} // namespace quorvel

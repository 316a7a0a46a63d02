// 4x4 matrix builders; see matrix.h for the conventions. The builders that take a sine and
// cosine run on the kernel that the processor supports best (detail/kernel.h): the SSE2 kernel
// is compiled here, the fused multiply-add kernel in matrix_fma.cpp.
#include "detail/scalar.h" // first: it sets how everything after it is compiled

#include "matrix.h"

#include "detail/builders.h"
#include "detail/kernel.h"

#include <atomic>

#if QUORVEL_MATH_FMA_KERNEL
#include <cpuid.h>
#endif

namespace quorvel {
namespace math {

namespace {

using detail::Kernel;

// The kernel that calls take: 0 until the first call that runs on a kernel picks one, then
// 1 + the kernel's value. Every thread that finds 0 picks the same one, so they may race.
std::atomic<int> Selected{0};

constexpr int SelectedValue(Kernel kernel) {
    return 1 + static_cast<int>(kernel);
}

// Fused multiply-adds take the AVX encoding, so the processor must have both and the system must
// save the AVX registers' upper halves across task switches (XCR0 bits 1 and 2).
bool ProcessorHasFma() {
#if QUORVEL_MATH_FMA_KERNEL
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    const unsigned needed = bit_FMA | bit_AVX | bit_OSXSAVE;
    if ((ecx & needed) != needed) {
        return false;
    }
    unsigned xcr0 = 0;
    unsigned xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    return (xcr0 & 6u) == 6u;
#else
    return false;
#endif
}

int PickKernel() {
    const int value = SelectedValue(detail::DefaultKernel());
    Selected.store(value, std::memory_order_relaxed);
    return value;
}

#if QUORVEL_MATH_FMA_KERNEL
// A builder's first call, before any call has picked a kernel: picks it, out of line, and calls
// the builder again, which then finds it. Out of line, so that the builders themselves need no
// stack frame for it.
template <auto Builder, typename... Arguments>
[[gnu::noinline]] Matrix4* PickKernelThen(Arguments... arguments) {
    PickKernel();
    return Builder(arguments...);
}
#endif

using detail::SeparateOps;

} // namespace

namespace detail {

bool KernelAvailable(Kernel kernel) {
    return kernel == Kernel::Sse2 || (QUORVEL_MATH_FMA_KERNEL && ProcessorHasFma());
}

Kernel DefaultKernel() {
    return KernelAvailable(Kernel::Fma) ? Kernel::Fma : Kernel::Sse2;
}

bool SelectKernel(Kernel kernel) {
    if (!KernelAvailable(kernel)) {
        return false;
    }
    Selected.store(SelectedValue(kernel), std::memory_order_relaxed);
    return true;
}

Kernel SelectedKernel() {
    int value = Selected.load(std::memory_order_relaxed);
    if (value == 0) {
        value = PickKernel();
    }
    return static_cast<Kernel>(value - 1);
}

} // namespace detail

Matrix4* MatrixTranslation(Matrix4* out, float x, float y, float z) {
    // The identity's first three rows, and the fourth with m41 = x, m42 = y, m43 = z, m44 = 1.
    detail::StoreRow(out, 0, detail::Row1000);
    detail::StoreRow(out, 1, detail::Row0100);
    detail::StoreRow(out, 2, detail::Row0010);
    detail::StoreRow(out, 3, detail::FloatLanes{x, y, z, 1.0f});
    return out;
}

Matrix4* MatrixRotationX(Matrix4* out, float angle) {
#if QUORVEL_MATH_FMA_KERNEL
    const int selected = Selected.load(std::memory_order_relaxed);
    if (selected == SelectedValue(Kernel::Fma)) {
        return detail::FmaRotationX(out, angle);
    }
    if (selected == 0) [[unlikely]] {
        return PickKernelThen<MatrixRotationX>(out, angle);
    }
#endif
    return detail::Rotation<SeparateOps, detail::FillRotationX>(out, angle);
}

Matrix4* MatrixRotationY(Matrix4* out, float angle) {
#if QUORVEL_MATH_FMA_KERNEL
    const int selected = Selected.load(std::memory_order_relaxed);
    if (selected == SelectedValue(Kernel::Fma)) {
        return detail::FmaRotationY(out, angle);
    }
    if (selected == 0) [[unlikely]] {
        return PickKernelThen<MatrixRotationY>(out, angle);
    }
#endif
    return detail::Rotation<SeparateOps, detail::FillRotationY>(out, angle);
}

Matrix4* MatrixRotationZ(Matrix4* out, float angle) {
#if QUORVEL_MATH_FMA_KERNEL
    const int selected = Selected.load(std::memory_order_relaxed);
    if (selected == SelectedValue(Kernel::Fma)) {
        return detail::FmaRotationZ(out, angle);
    }
    if (selected == 0) [[unlikely]] {
        return PickKernelThen<MatrixRotationZ>(out, angle);
    }
#endif
    return detail::Rotation<SeparateOps, detail::FillRotationZ>(out, angle);
}

Matrix4* MatrixMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b) {
#if QUORVEL_MATH_FMA_KERNEL
    const int selected = Selected.load(std::memory_order_relaxed);
    if (selected == SelectedValue(Kernel::Fma)) {
        return detail::FmaMultiply(out, a, b);
    }
    if (selected == 0) [[unlikely]] {
        return PickKernelThen<MatrixMultiply>(out, a, b);
    }
#endif
    // P_rc = a_r1*b_1c + a_r2*b_2c + a_r3*b_3c + a_r4*b_4c, summed left to right: row r of the
    // product is a_r1 * (row 1 of b) + ... + a_r4 * (row 4 of b), taken for the four columns at
    // once as the lanes of one vector, each lane the same products and sums in the same order as
    // its element alone. Every row of a and b is read before out is written, so out may be a or
    // b.
    using detail::FloatLanes;
    using detail::LoadRow;
    const FloatLanes b1 = LoadRow(b, 0);
    const FloatLanes b2 = LoadRow(b, 1);
    const FloatLanes b3 = LoadRow(b, 2);
    const FloatLanes b4 = LoadRow(b, 3);
    FloatLanes product[4];
    for (int r = 0; r < 4; ++r) {
        const FloatLanes ar = LoadRow(a, r);
        product[r] = ((__builtin_shufflevector(ar, ar, 0, 0, 0, 0) * b1 +
                       __builtin_shufflevector(ar, ar, 1, 1, 1, 1) * b2) +
                      __builtin_shufflevector(ar, ar, 2, 2, 2, 2) * b3) +
                     __builtin_shufflevector(ar, ar, 3, 3, 3, 3) * b4;
    }
    for (int r = 0; r < 4; ++r) {
        detail::StoreRow(out, r, product[r]);
    }
    return out;
}

Matrix4* MatrixPerspectiveFovLH(Matrix4* out, float fovY, float aspect, float zn, float zf) {
#if QUORVEL_MATH_FMA_KERNEL
    const int selected = Selected.load(std::memory_order_relaxed);
    if (selected == SelectedValue(Kernel::Fma)) {
        return detail::FmaPerspectiveLH(out, fovY, aspect, zn, zf);
    }
    if (selected == 0) [[unlikely]] {
        return PickKernelThen<MatrixPerspectiveFovLH>(out, fovY, aspect, zn, zf);
    }
#endif
    return detail::Perspective<SeparateOps>(out, fovY, aspect, zn, zf, true);
}

Matrix4* MatrixPerspectiveFovRH(Matrix4* out, float fovY, float aspect, float zn, float zf) {
#if QUORVEL_MATH_FMA_KERNEL
    const int selected = Selected.load(std::memory_order_relaxed);
    if (selected == SelectedValue(Kernel::Fma)) {
        return detail::FmaPerspectiveRH(out, fovY, aspect, zn, zf);
    }
    if (selected == 0) [[unlikely]] {
        return PickKernelThen<MatrixPerspectiveFovRH>(out, fovY, aspect, zn, zf);
    }
#endif
    return detail::Perspective<SeparateOps>(out, fovY, aspect, zn, zf, false);
}

} // namespace math
} // namespace quorvel

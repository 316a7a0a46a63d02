// Times MatrixRotationX and MatrixPerspectiveFovRH without any benchmark library, so that the
// same source runs natively and, cross-built, as a Windows program under Wine: the best of 15
// runs of 2^22 calls each, in nanoseconds per call, on the kernel that the library picks or the
// one named.
//
// quorvel_rotation_timing [angle [sse2|fma]]   (default 0.7, the math benchmark's angle)
#include "matrix.h"

#include "detail/kernel.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using quorvel::math::Matrix4;
using quorvel::math::MatrixPerspectiveFovRH;
using quorvel::math::MatrixRotationX;

// The angle is read through a volatile and every result is stored, so that no call is hoisted
// out of the loop or dropped.
volatile float AngleSource = 0.7f;
Matrix4 Sink;

template <typename Call>
double BestNanoseconds(Call call) {
    double best = 1e30;
    for (int run = 0; run < 15; ++run) {
        const int calls = 1 << 22;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i) {
            call();
        }
        const auto end = std::chrono::steady_clock::now();
        const double ns = std::chrono::duration<double, std::nano>(end - start).count() / calls;
        best = ns < best ? ns : best;
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    namespace detail = quorvel::math::detail;
    if (argc > 1) {
        AngleSource = static_cast<float>(std::atof(argv[1]));
    }
    if (argc > 2) {
        const bool fma = std::strcmp(argv[2], "fma") == 0;
        if ((!fma && std::strcmp(argv[2], "sse2") != 0) || argc > 3) {
            std::fprintf(stderr, "usage: %s [angle [sse2|fma]]\n", argv[0]);
            return 2;
        }
        if (!detail::SelectKernel(fma ? detail::Kernel::Fma : detail::Kernel::Sse2)) {
            std::fprintf(stderr, "%s: this processor has no %s kernel\n", argv[0], argv[2]);
            return 1;
        }
    }
    std::printf("%s kernel, ", detail::SelectedKernel() == detail::Kernel::Fma ? "FMA" : "SSE2");
    const double rotation = BestNanoseconds([] { MatrixRotationX(&Sink, AngleSource); });
    const double perspective =
        BestNanoseconds([] { MatrixPerspectiveFovRH(&Sink, AngleSource, 0.75f, 1.0f, 100.0f); });
    std::printf("angle %g: MatrixRotationX %.2f ns, MatrixPerspectiveFovRH %.2f ns\n",
                static_cast<double>(AngleSource), rotation, perspective);
    return 0;
}

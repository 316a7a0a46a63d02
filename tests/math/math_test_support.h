// Helpers shared by the math tests: float comparison in units in the last place, row-vector
// transforms, and builders run over a garbage-filled output.
#pragma once

#include "matrix.h"

#include "detail/kernel.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace mathtest {

using quorvel::math::Matrix4;

// Distance between two finite floats in units in the last place (0 for +0 and -0).
inline std::int64_t UlpDistance(float a, float b) {
    auto ordered = [](float f) {
        std::int32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        // Map the sign-magnitude encoding onto a monotonic integer line.
        return bits < 0 ? static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min()) - bits
                        : static_cast<std::int64_t>(bits);
    };
    const std::int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

// a and b agree within ulps units in the last place, or within an absolute floor near zero
// (results that should be 0 but come out of a sine or a sum as a tiny residue).
inline ::testing::AssertionResult NearUlps(float a, float b, int ulps = 4, float floor = 1e-6f) {
    if (std::isfinite(a) && std::isfinite(b) &&
        (UlpDistance(a, b) <= ulps || std::fabs(a - b) <= floor)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << a << " and " << b << " differ by " << UlpDistance(a, b) << " ulps";
}

inline bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool SameBits(const Matrix4& a, const Matrix4& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Element mRC with R and C from 1 to 4, as the matrix layout names them.
inline float At(const Matrix4& m, int row, int column) {
    return m.m[(row - 1) * 4 + (column - 1)];
}

using Row = std::array<float, 4>;

// The row vector p multiplied on the left of m.
inline Row Transform(const Row& p, const Matrix4& m) {
    Row r{};
    for (int c = 0; c < 4; ++c) {
        r[c] = p[0] * m.m[c] + p[1] * m.m[4 + c] + p[2] * m.m[8 + c] + p[3] * m.m[12 + c];
    }
    return r;
}

inline Matrix4 Filled(float value) {
    Matrix4 m;
    for (float& e : m.m) {
        e = value;
    }
    return m;
}

// Runs build into an output pre-filled with NaN and into one pre-filled with a large number: a
// builder that writes every element gives the same bits both times. Also checks that the builder
// returns its output. Returns the result of the NaN-filled run.
template <typename Build>
Matrix4 BuildOverGarbage(Build build) {
    Matrix4 fromNan = Filled(std::numeric_limits<float>::quiet_NaN());
    Matrix4 fromBig = Filled(-12345.0f);
    EXPECT_EQ(build(&fromNan), &fromNan);
    EXPECT_EQ(build(&fromBig), &fromBig);
    EXPECT_TRUE(SameBits(fromNan, fromBig)) << "some element kept the output's old contents";
    return fromNan;
}

// Runs body once for each kernel of the sine and cosine that this processor runs, with that
// kernel selected and named in any failure, then selects the library's own choice again.
template <typename Body>
void ForEachKernel(Body body) {
    namespace detail = quorvel::math::detail;
    struct Named {
        detail::Kernel kernel;
        const char* name;
    };
    for (const Named& k : {Named{detail::Kernel::Sse2, "on the SSE2 kernel"},
                           Named{detail::Kernel::Fma, "on the FMA kernel"}}) {
        if (detail::SelectKernel(k.kernel)) {
            SCOPED_TRACE(k.name);
            body();
        }
    }
    detail::SelectKernel(detail::DefaultKernel());
}

inline void ExpectIdentity(const Matrix4& m) {
    for (int r = 1; r <= 4; ++r) {
        for (int c = 1; c <= 4; ++c) {
            EXPECT_EQ(At(m, r, c), r == c ? 1.0f : 0.0f) << "m" << r << c;
        }
    }
}

} // namespace mathtest

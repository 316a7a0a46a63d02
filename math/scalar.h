// Scalar helpers shared by the matrix and vector sources; not part of the library's interface.
#pragma once

#include <cfloat>
#include <cmath>

namespace quorvel_math_detail {

// Sine and cosine of one angle from a single combined evaluation.
inline void SinCos(float angle, float* s, float* c) {
#if defined(__GNUC__)
    __builtin_sincosf(angle, s, c);
#else
    *s = std::sin(angle);
    *c = std::cos(angle);
#endif
}

// Rounds v to a 32-bit float. Where the compiler keeps float intermediates wider (x87 code),
// passing the value through memory is the one reliable way to drop the excess precision.
inline float RoundToFloat(float v) {
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
    volatile float stored = v;
    return stored;
#else
    return v;
#endif
}

} // namespace quorvel_math_detail

// What every source of the math library relies on; not part of the library's interface.
//
// Everything the library computes is plain IEEE arithmetic: +, -, * and / in double or float,
// rounded to nearest, and square roots, with no other library call. The library is compiled with
// SSE2 arithmetic on x86 and without contraction into fused multiply-adds or value-changing
// optimisations (see math/CMakeLists.txt), so every target computes every operation to the same
// bits; these checks refuse a build where those options did not take.
#pragma once

#include <cfloat>

#if !defined(__GNUC__)
#error "The math library is built with GCC or Clang (it uses their vector extensions)"
#endif
#if (defined(__i386__) || defined(__x86_64__)) && !defined(__SSE2_MATH__)
#error "The math library needs SSE2 arithmetic on x86 (-msse2 -mfpmath=sse): x87 rounds twice"
#endif
#if FLT_EVAL_METHOD != 0
#error "The math library needs every float and double operation rounded to its own type"
#endif
#if defined(__FAST_MATH__) || defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__) ||     \
    defined(__NO_SIGNED_ZEROS__) || __FINITE_MATH_ONLY__
#error "The math library must be compiled without -ffast-math and its parts (-fno-fast-math)"
#endif

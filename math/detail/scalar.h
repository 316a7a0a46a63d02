// What every source of the math library relies on; not part of the library's interface, and
// included first by each of them, before any other header, so that what it switches on covers
// everything that source compiles.
//
// Everything the library computes is plain IEEE arithmetic: +, -, * and / in double or float,
// rounded to nearest, square roots, and the fused multiply-adds that the second kernel of the
// sine and cosine asks for by name, with no other library call. Every target then computes every
// operation to the same bits, provided the compiler keeps each product and each sum apart, rounds
// each to its own type, and reads the constants as written. math/CMakeLists.txt asks for that on
// the command line; a source compiled some other way (by hand, or by another build) gets it from
// here: contraction into fused multiply-adds, which any -march with FMA allows, is switched off
// for the rest of the source, and the checks below refuse the options that cannot be undone here.
#pragma once

// No contraction of a product and a sum into one fused multiply-add. GCC takes its optimisation
// pragma (it ignores the standard one); Clang takes the standard one, except where
// -ffp-contract=fast was given: then it fuses whatever the pragma says (see math/README.md).
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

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

// GCC's -fsingle-precision-constant makes every unsuffixed floating constant a float, which
// would cut the sine and cosine's double constants to 24 bits.
static_assert(sizeof(0.5) == sizeof(double),
              "The math library must be compiled without -fsingle-precision-constant: its double "
              "constants would be rounded to float (-fno-single-precision-constant)");

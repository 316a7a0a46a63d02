// Runs the order and bit tables against the library built with -march=haswell, where the
// processor can run it.
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
        std::puts("This processor has no AVX2 and FMA: the -march=haswell library cannot run.");
        return 77; // skipped
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

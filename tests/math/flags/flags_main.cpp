// Runs the tables in the default floating-point environment. A program linked with -ffast-math
// starts with flush-to-zero and denormals-are-zero set, which make every subnormal input read as
// zero and every subnormal result zero, in the library's code as in the program's: the library
// promises its bits in the default environment, which this puts back first.
#include <gtest/gtest.h>

#include <cfenv>

int main(int argc, char** argv) {
    std::fesetenv(FE_DFL_ENV);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

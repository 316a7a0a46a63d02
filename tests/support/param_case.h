// One convention for parameterised tests: every case is a struct whose first field is
// `const char* name`, a valid test-name part ("D16Only", "NoDevice"). The name both names the
// instance in test listings and is what a failing test prints for its parameter, instead of the
// case's bytes:
//
//     INSTANTIATE_TEST_SUITE_P(Axes, MatrixRotation, ::testing::ValuesIn(RotationCases),
//                              testsupport::CaseName{});
//
// and, once in the namespace that holds the case structs (GoogleTest finds the printer through
// the argument's namespace):
//
//     using testsupport::PrintTo;
//
// Plain GoogleTest, so that the Windows build's tests can use it too.
#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>

namespace testsupport {

// A case with a name.
template <class Case>
concept NamedCase = requires(const Case& c) {
    { c.name } -> std::convertible_to<const char*>;
};

// The fourth argument of INSTANTIATE_TEST_SUITE_P: each instance is named after its case.
struct CaseName {
    template <NamedCase Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

// Prints a case by its name.
template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

} // namespace testsupport

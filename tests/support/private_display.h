// A private virtual display for tests that call the stand-in in their own process. It starts
// before the first test and stops after the last, and DISPLAY names it while it runs, so that
// every window the stand-in makes appears on it and nowhere else.
#pragma once

// Include <gtest/gtest.h> before this header: the harness's Xlib defines macros (None, Bool).
#include "xharness.h"

#include <memory>

namespace testsupport {

class PrivateDisplay : public ::testing::Environment {
public:
    PrivateDisplay(int width, int height) : width_(width), height_(height) {}

    void SetUp() override;
    void TearDown() override;

    // The display's server, between SetUp and TearDown.
    xharness::VirtualDisplay& Server() { return *server_; }

private:
    int width_;
    int height_;
    std::unique_ptr<xharness::VirtualDisplay> server_;
};

// Registers a private display of this size for the test program, and returns it. Call it before
// RUN_ALL_TESTS: from main, or, in a program on gtest_main, from a namespace-scope initialiser.
PrivateDisplay& UsePrivateDisplay(int width, int height);

} // namespace testsupport

// Waiting for the scene on a window, and saving screenshots that failed a check beside the image
// expected, for inspection after the run.
#pragma once

// Include <gtest/gtest.h> before this header: the harness's Xlib defines macros (None, Bool).
#include <gtest/gtest.h>

#include "xharness.h"

#include <chrono>
#include <string>

namespace testsupport {

// How WaitForTriangle waits, and what it keeps.
struct TriangleWait {
    // How far from an edge the coverage may differ, as xharness::CheckTriangle takes it: 0 for
    // the exact coverage of an unstretched image.
    double edgeTolerance = 1.0;
    std::chrono::milliseconds timeout = std::chrono::seconds(10);
    // Ends the saved screenshots' names, as SaveScreenshot's suffix: "-gl" and the like, where one
    // test checks several windows.
    std::string suffix = {};
    // When given, receives the last capture: the matching one on success.
    xharness::Image* shot = nullptr;
};

// Waits until the window shows the scene, capturing it over and over. On failure the result
// gives the window's size, the differences of the last capture, and where that capture and,
// beside it, the image expected at its size were saved:
//
//     ASSERT_TRUE(testsupport::WaitForTriangle(x, window, {.edgeTolerance = 0.0}));
::testing::AssertionResult WaitForTriangle(Display* display, Window window,
                                           const TriangleWait& wait = {});

// Waits until the window shows the image given, within tolerance levels in each channel (as
// xharness::CompareImages); on failure, the differences and where the last capture and the
// expected image were saved.
::testing::AssertionResult
WaitForImage(Display* display, Window window, const xharness::Image& expected, int tolerance,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Saves the image as screenshots/<suite>.<test><suffix>.png under the test's working directory
// (CTest runs each test program in its own build folder). Returns the path, or a note that it
// could not be saved, for the failure message.
std::string SaveScreenshot(const xharness::Image& image, const std::string& suffix = "");

// Saves a screenshot that does not show the scene and, beside it (same name, ending in
// .expected.png), the image the scene's check expected at the screenshot's size. Returns a line
// naming both, for the failure message.
std::string SaveFailedScreenshot(const xharness::Image& shot, const std::string& suffix = "");

} // namespace testsupport

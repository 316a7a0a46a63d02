// Saving screenshots that failed a check, for inspection after the run.
#pragma once

// Include <gtest/gtest.h> before this header: the harness's Xlib defines macros (None, Bool).
#include "xharness.h"

#include <string>

namespace testsupport {

// Saves the image as screenshots/<suite>.<test><suffix>.png under the test's working directory
// (CTest runs each test program in its own build folder). Returns the path, or a note that it
// could not be saved, for the failure message.
std::string SaveScreenshot(const xharness::Image& image, const std::string& suffix = "");

// Saves a screenshot that does not show the scene and, beside it (same name, ending in
// .expected.png), the image the scene's check expected at the screenshot's size. Returns a line
// naming both, for the failure message.
std::string SaveFailedScreenshot(const xharness::Image& shot, const std::string& suffix = "");

} // namespace testsupport

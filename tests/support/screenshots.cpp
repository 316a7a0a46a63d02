/*
 * Captures a window repeatedly until a check finds no difference, and turns a failure into an
 * assertion message that names two saved PNG files. WaitForTriangle and WaitForImage share the
 * loop in CaptureUntilClean and differ in the check they pass to it. What they report and save is
 * the last capture, so the text and the picture agree. File names come from the running test plus
 * a suffix, so two saves with the same test and suffix use the same path.
 */
#include <gtest/gtest.h>

#include "screenshots.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace testsupport {
namespace {

// <suite>.<test>, with the '/' of parameterised names made part of the file name.
std::string TestName() {
    // Null when no test is running, as in the SetUp of a global environment.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr
                           ? xharness::Concat(test->test_suite_name(), ".", test->name())
                           : std::string("outside-a-test");
    // A '/' would be taken for a directory: "Axes/Rotation.Turns/D16Only" becomes
    // "Axes_Rotation.Turns_D16Only".
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

std::string Save(const xharness::Image& image, const std::string& fileName) {
    const std::filesystem::path dir = std::filesystem::current_path() / "screenshots";
    std::error_code ignored;
    // An error here is not reported by itself; the result of SavePng decides whether the message
    // gives the path or the note.
    std::filesystem::create_directories(dir, ignored);
    const std::string path = (dir / fileName).string();
    return xharness::SavePng(image, path) ? path : xharness::Concat("(could not save ", path, ")");
}

// The screenshot and the image it should have been, saved side by side; a line naming both.
std::string SaveBoth(const xharness::Image& shot, const xharness::Image& expected,
                     const std::string& suffix) {
    // With the suffix "-b" the pair is <suite>.<test>-b.png and <suite>.<test>-b.expected.png.
    const std::string base = xharness::Concat(TestName(), suffix);
    return xharness::Concat("screenshot ", Save(shot, xharness::Concat(base, ".png")),
                            ", expected image ",
                            Save(expected, xharness::Concat(base, ".expected.png")));
}

// One indented line per difference.
std::string Lines(const std::vector<std::string>& differences) {
    std::string text;
    for (const auto& line : differences) {
        text.append("  ").append(line).append("\n");
    }
    return text;
}

// Captures the window until check finds no difference in the capture or the time is up; the
// last capture and its differences.
template <typename Check>
std::pair<xharness::Image, std::vector<std::string>>
CaptureUntilClean(Display* display, Window window, std::chrono::milliseconds timeout, Check check) {
    xharness::Image image;
    std::vector<std::string> differences;
    xharness::WaitUntil(
        [&] {
            // Both variables are overwritten in each round, so the differences belong to the image
            // returned with them.
            image = xharness::CaptureWindow(display, window);
            differences = check(image);
            return differences.empty();
        },
        timeout);
    // Inside braces the locals would be copied, pixels included, without the moves.
    return {std::move(image), std::move(differences)};
}

} // namespace

::testing::AssertionResult WaitForTriangle(Display* display, Window window,
                                           const TriangleWait& wait) {
    auto [image, differences] =
        CaptureUntilClean(display, window, wait.timeout, [&](const xharness::Image& shot) {
            return xharness::CheckTriangle(shot, wait.edgeTolerance);
        });
    const bool shown = differences.empty();
    auto result = shown ? ::testing::AssertionSuccess() : ::testing::AssertionFailure();
    if (!shown) {
        // The expected image is made at the size of the capture, so a stretched window is saved
        // beside a picture of equal size.
        result << "the window (" << image.width << "x" << image.height
               << ") does not show the triangle:\n"
               << Lines(differences)
               << SaveBoth(image, xharness::ExpectedTriangle(image.width, image.height),
                           wait.suffix);
    }
    // Comes last because the move empties the image, which the message and SaveBoth still read
    // above. On failure, too, the caller gets the last capture.
    if (wait.shot != nullptr) {
        *wait.shot = std::move(image);
    }
    return result;
}

::testing::AssertionResult WaitForImage(Display* display, Window window,
                                        const xharness::Image& expected, int tolerance,
                                        std::chrono::milliseconds timeout) {
    const auto [image, differences] =
        CaptureUntilClean(display, window, timeout, [&](const xharness::Image& shot) {
            return xharness::CompareImages(shot, expected, tolerance);
        });
    if (differences.empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the window does not show the image expected:\n"
                                         << Lines(differences) << SaveBoth(image, expected, "");
}

std::string SaveScreenshot(const xharness::Image& image, const std::string& suffix) {
    return Save(image, xharness::Concat(TestName(), suffix, ".png"));
}

std::string SaveFailedScreenshot(const xharness::Image& shot, const std::string& suffix) {
    return SaveBoth(shot, xharness::ExpectedTriangle(shot.width, shot.height), suffix);
}

} // namespace testsupport

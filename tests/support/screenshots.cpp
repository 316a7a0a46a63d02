/*
 * Names image files after the running GoogleTest test and writes them as PNG. Both public
 * functions build the name from TestName and a suffix and pass it to Save, which returns text for
 * a failure message in either outcome. Two saves in one test need different suffixes, or they
 * share a path.
 */
#include <gtest/gtest.h>

#include "screenshots.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace testsupport {
namespace {

// <suite>.<test>, with the '/' of parameterised names made part of the file name.
std::string TestName() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr
                           ? xharness::Concat(test->test_suite_name(), ".", test->name())
                           : std::string("outside-a-test");
    // A '/' left in the name would be taken as a directory separator when Save joins the path.
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

std::string Save(const xharness::Image& image, const std::string& fileName) {
    const std::filesystem::path dir = std::filesystem::current_path() / "screenshots";
    // A directory that cannot be created is not reported here; SavePng then fails and the returned
    // note tells of it.
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    const std::string path = (dir / fileName).string();
    return xharness::SavePng(image, path) ? path : xharness::Concat("(could not save ", path, ")");
}

} // namespace

std::string SaveScreenshot(const xharness::Image& image, const std::string& suffix) {
    return Save(image, xharness::Concat(TestName(), suffix, ".png"));
}

std::string SaveFailedScreenshot(const xharness::Image& shot, const std::string& suffix) {
    const std::string base = xharness::Concat(TestName(), suffix);
    return xharness::Concat("screenshot ", Save(shot, xharness::Concat(base, ".png")),
                            ", expected image ",
                            Save(xharness::ExpectedTriangle(shot.width, shot.height),
                                 xharness::Concat(base, ".expected.png")));
}

} // namespace testsupport

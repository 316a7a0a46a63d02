// A file of the running test's own in the working directory, named after the test so that tests
// run at the same time never share one, and removed when the test ends.
#pragma once

#include <gtest/gtest.h>

#include "xharness.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace testsupport {

class TestFile {
public:
    explicit TestFile(const std::string& stem) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = xharness::Concat(stem, "-", std::to_string(getpid()), "-", test->name());
        std::replace(name.begin(), name.end(), '/', '-');
        path_ = (std::filesystem::current_path() / name).string();
        std::filesystem::remove(path_);
    }
    ~TestFile() { std::filesystem::remove(path_); }
    TestFile(const TestFile&) = delete;
    TestFile& operator=(const TestFile&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

} // namespace testsupport

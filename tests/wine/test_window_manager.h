// The test window manager (window_manager.cpp) that the Wine checks run on their displays, so
// that Wine's windows are managed as on a desktop.
#pragma once

#include <gtest/gtest.h>

#include "xharness.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Starts the window manager on the display and waits until it says it is managing windows;
// a manager that does not get there fails the test with what it wrote.
inline void StartTestWindowManager(std::optional<xharness::ChildProcess>& manager,
                                   const std::string& display) {
    using namespace std::chrono_literals;
    manager.emplace(std::vector<std::string>{QUORVEL_WINDOW_MANAGER},
                    std::vector<std::pair<std::string, std::string>>{{"DISPLAY", display}});
    ASSERT_TRUE(xharness::WaitUntil(
        [&] { return manager->CapturedStderr().find("ready") != std::string::npos; }, 10s))
        << "test window manager: " << manager->CapturedStderr();
}

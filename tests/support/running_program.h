// The steps of a check that runs a program on a display as a user does: finding its window,
// ending it with Escape, and its exit. Each check ends in an assertion result that says, when it
// fails, what became of the program:
//
//     xharness::ChildProcess program({ProgramPath}, {{"DISPLAY", display.Name()}});
//     Window window = 0;
//     ASSERT_TRUE(testsupport::FindWindow(x, "Quorvel", program, window));
//     EXPECT_TRUE(testsupport::EndWithEscape(x, window));
//     EXPECT_TRUE(testsupport::ExitsWith(program, 0));
#pragma once

// Include <gtest/gtest.h> before this header: the harness's Xlib defines macros (None, Bool).
#include <gtest/gtest.h>

#include "xharness.h"

#include <chrono>
#include <concepts>
#include <optional>
#include <string>

namespace testsupport {

// A program a test has started: WaitExit(timeout) gives its exit code once it has ended, as
// xharness::ChildProcess does; CapturedStderr(), where it has one, what it wrote to standard
// error.
template <typename P>
concept StartedProgram = requires(P& program, std::chrono::milliseconds timeout) {
    { program.WaitExit(timeout) } -> std::same_as<std::optional<int>>;
};

// What became of the program, for a failure message: its exit code or that it still runs, and
// what it wrote to standard error.
template <StartedProgram P>
std::string Fate(P& program) {
    const std::optional<int> code = program.WaitExit(std::chrono::milliseconds(0));
    std::string text = code ? xharness::Concat("it exited with ", std::to_string(*code))
                            : std::string("it is still running");
    if constexpr (requires { program.CapturedStderr(); }) {
        text.append("; standard error:\n").append(program.CapturedStderr());
    }
    return text;
}

// Waits until a viewable window with the title is on the display, and gives it in window.
template <StartedProgram P>
::testing::AssertionResult
FindWindow(Display* display, const std::string& title, P& program, Window& window,
           std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    if (const auto found = xharness::WaitForMappedWindow(display, title, timeout)) {
        window = *found;
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no window titled \"" << title << "\" appeared within "
                                         << timeout.count() << " ms; " << Fate(program);
}

// Gives the window the keyboard focus and presses Escape, as a user ends the program. False
// when the window did not get the focus, so that the key may have gone elsewhere.
bool EndWithEscape(Display* display, Window window);

// Waits until the program has ended, for at most timeout, and expects the exit code given.
template <StartedProgram P>
::testing::AssertionResult ExitsWith(P& program, int code,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const std::optional<int> ended = program.WaitExit(timeout);
    if (ended == code) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "expected to exit with " << code << " within "
                                         << timeout.count() << " ms; " << Fate(program);
}

} // namespace testsupport
